#pragma once
#include <QApplication>

#include <functional>

namespace lumo::app {

class Prompter;

// Runs one piece of event handling; a FileError or any other exception that escapes
// it is shown in an error box and the event counts as not handled.
bool runGuarded(Prompter& prompter, const std::function<bool()>& deliver);

// The application object of lumo-tester: the top of the event loop, where file errors
// of the handlers end up in a box instead of ending the program.
class TesterApplication : public QApplication {
    Q_OBJECT
public:
    TesterApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    void setPrompter(Prompter* prompter) { m_prompter = prompter; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Prompter* m_prompter = nullptr;
};

} // namespace lumo::app
