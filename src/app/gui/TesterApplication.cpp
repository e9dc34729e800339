#include "app/gui/TesterApplication.h"

#include "app/Prompter.h"

#include <exception>

namespace lumo::app {

bool runGuarded(Prompter& prompter, const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        // FileError from a file routine, or anything else that got this far.
        prompter.message(PromptKind::Error, e.what(), PromptButtons::Ok);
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
