// The check on what the user types or pastes into an edit field.
#pragma once
#include <QString>
#include <QValidator>

namespace nimbo {

// Refuses any character outside ISO-8859-1, and lets the text grow only up to the field's
// maximum length; a paste that would pass it keeps as much as fits. A text that the program
// sets (through QLineEdit::setText, which the maximum must not cut) may be longer: the user
// can shorten it but not lengthen it.
class TypedTextValidator final : public QValidator {
public:
    TypedTextValidator(int maxLength, QObject* parent);

    // The field's text as it stands before the next change; the owner keeps it current,
    // also just before the program sets a text.
    void SetCurrentText(const QString& text);

    State validate(QString& input, int& pos) const override;

private:
    int maxLength_;
    QString current_;
};

}  // namespace nimbo
