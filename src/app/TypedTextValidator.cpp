#include "app/TypedTextValidator.h"

#include <algorithm>

#include "app/QtText.h"

namespace nimbo {

TypedTextValidator::TypedTextValidator(int maxLength, QObject* parent) : QValidator(parent), maxLength_(maxLength) {}

void TypedTextValidator::ProgramSets(const QString& text) {
    longTexts_.clear();
    Holds(text);
}

void TypedTextValidator::Holds(const QString& text) {
    current_ = text;
    if (text.size() > maxLength_) longTexts_.insert(text);
}

QValidator::State TypedTextValidator::validate(QString& input, int& pos) const {
    if (!IsLatin1(input)) return Invalid;
    if (input.size() <= maxLength_ || input.size() <= current_.size() || longTexts_.contains(input)) {
        return Acceptable;
    }
    // The cursor stands right after what was just inserted: cut the excess from its end.
    const qsizetype excess = input.size() - std::max<qsizetype>(maxLength_, current_.size());
    if (excess > pos) return Invalid;
    QString cut = input;
    cut.remove(pos - excess, excess);
    if (cut == current_) return Invalid;  // nothing of the insertion fits
    input = cut;
    pos -= static_cast<int>(excess);
    return Acceptable;
}

}  // namespace nimbo
