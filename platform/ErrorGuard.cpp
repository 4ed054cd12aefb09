/*
 * Turns the exception in flight into an error message box, using what() for standard exceptions
 * and a generic text for anything else.
 */
#include "platform/ErrorGuard.h"

#include <new>
#include <stdexcept>

namespace quill {

void ReportCurrentException(QWidget* parent) {
    QString text;
    try {
        // Rethrowing the active exception lets the catch clauses sort it by type; called outside a
        // catch block, this would terminate the program.
        throw;
    } catch (const std::exception& e) {
        text = FromAnsi(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    ShowError(parent, text);
}

}  // namespace quill
