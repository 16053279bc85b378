// The check on what the user types or pastes into an edit field.
#pragma once
#include <QSet>
#include <QString>
#include <QValidator>

namespace nimbo {

// Refuses any character outside ISO-8859-1, and lets the text grow only up to the field's
// maximum length; a paste that would pass it keeps as much as fits. A text that the program
// sets (through QLineEdit::setText, which the maximum must not cut) may be longer: the user
// can shorten it but not lengthen it, and undo and redo may bring back what it was.
class TypedTextValidator final : public QValidator {
public:
    TypedTextValidator(int maxLength, QObject* parent);

    // The program is about to set `text`; called before QLineEdit::setText.
    void ProgramSets(const QString& text);
    // The field now holds `text`; connected to QLineEdit::textChanged.
    void Holds(const QString& text);

    State validate(QString& input, int& pos) const override;

private:
    int maxLength_;
    QString current_;
    // The texts beyond the maximum that the field has held since the program last set one.
    QSet<QString> longTexts_;
};

}  // namespace nimbo
