#pragma once
#include <QApplication>

#include <functional>

namespace lumo::base {
class Prompter;
} // namespace lumo::base

namespace lumo::app {


// Runs one piece of event handling; a base::FileError or any other exception that escapes
// it is shown in an error box and the event counts as not handled.
bool runGuarded(base::Prompter& prompter, const std::function<bool()>& deliver);

// The application object of lumo-tester: the top of the event loop, where file errors
// of the handlers end up in a box instead of ending the program.
class TesterApplication : public QApplication {
    Q_OBJECT
public:
    TesterApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    void setPrompter(base::Prompter* prompter) { m_prompter = prompter; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    base::Prompter* m_prompter = nullptr;
};

} // namespace lumo::app
