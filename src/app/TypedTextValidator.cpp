#include "app/TypedTextValidator.h"

#include <algorithm>

#include "app/QtText.h"

namespace nimbo {

TypedTextValidator::TypedTextValidator(int maxLength, QObject* parent) : QValidator(parent), maxLength_(maxLength) {}

void TypedTextValidator::SetCurrentText(const QString& text) { current_ = text; }

QValidator::State TypedTextValidator::validate(QString& input, int& pos) const {
    if (!IsLatin1(input)) return Invalid;
    const qsizetype allowed = std::max<qsizetype>(maxLength_, current_.size());
    const qsizetype excess = input.size() - allowed;
    if (excess <= 0) return Acceptable;
    // The cursor stands right after what was just inserted: cut the excess from its end.
    if (excess > pos) return Invalid;
    QString cut = input;
    cut.remove(pos - excess, excess);
    if (cut == current_) return Invalid;  // nothing of the insertion fits
    input = cut;
    pos -= static_cast<int>(excess);
    return Acceptable;
}

}  // namespace nimbo
