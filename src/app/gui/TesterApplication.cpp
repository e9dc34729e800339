#include "app/gui/TesterApplication.h"

#include "base/Prompter.h"

#include <exception>

namespace lumo::app {

bool runGuarded(base::Prompter& prompter, const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        // base::FileError from a file routine, or anything else that got this far.
        prompter.message(base::PromptKind::Error, e.what(), base::PromptButtons::Ok);
    }
    return false;
}

bool TesterApplication::notify(QObject* receiver, QEvent* event)
{
    if (!m_prompter)
        return QApplication::notify(receiver, event);
    return runGuarded(*m_prompter, [&] { return QApplication::notify(receiver, event); });
}

} // namespace lumo::app
