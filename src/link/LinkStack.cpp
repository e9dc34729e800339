/*
 * Builds the configurator connection from a driver and the caller's seams, using its own view,
 * timer or log for any seam left null. It then wires the link, settings, discovery and receive
 * loop over one another.
 */
#include "link/LinkStack.h"

#include "link/HostProtocol.h"

#include <string_view>

namespace lumo::link {

// The own view, timer and log are declared before the members that bind to them, so the fallback
// references taken here point at objects already constructed.
LinkStack::LinkStack(std::unique_ptr<FtDriver> driver, const LinkSeams& seams)
    : m_driver(std::move(driver)), m_link(*m_driver, seams.prompter, seams.clock),
      m_view(seams.view ? *seams.view : m_ownView), m_settings(m_link), m_discovery(m_link, m_view, m_settings),
      m_loop(m_link, seams.timer ? *seams.timer : m_ownTimer, seams.log ? *seams.log : m_ownLog, m_discovery)
{
}

LinkStack::~LinkStack()
{
    if (LinkIsOpen(m_link))
        CloseLink(m_link);
}

bool LinkStack::isOpen() const { return LinkIsOpen(m_link); }

void LinkStack::close()
{
    if (LinkIsOpen(m_link))
        CloseLink(m_link);
    // Called even when nothing was open; the loop only tells its listener if the state really
    // changed.
    m_loop.publishState();
}

LinkStack::OpenResult LinkStack::openFirstConfigurator()
{
    const std::string_view prefix = kConfiguratorPrefix;
    if (m_link.GetFTDeviceCount() != ftOk)
        return OpenResult::Failed;
    for (std::uint32_t i = 0; i < m_link.deviceCount(); ++i) {
        // A description that cannot be read is some other device's business.
        m_link.ReportDriverErrors = false;
        const bool described = m_link.GetFTDeviceDescription(i) == ftOk;
        m_link.ReportDriverErrors = true;
        if (!described || m_link.deviceDescription().compare(0, prefix.size(), prefix) != 0)
            continue;
        // Once a configurator matches, a failing location or open ends the search with Failed
        // instead of trying the next device.
        if (m_link.GetFTDeviceLocation(i) != ftOk)
            return OpenResult::Failed;
        if (m_link.Open_USB_Device_By_Device_Location(m_link.deviceLocation()) != ftOk)
            return OpenResult::Failed;
        m_link.applyPortProfile(PortProfile::Configurator);
        return OpenResult::Opened;
    }
    return OpenResult::NotFound;
}

} // namespace lumo::link
