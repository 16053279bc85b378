/*
 * Gives the fuzz targets their scratch folder, file writing and field comparison. The folder is
 * made on the first request and held by a function-local static, so later calls share it until
 * exit. Comparison turns both values of a field into text according to its kind, and stops at the
 * first mismatch in table order.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace nimbo::fuzz {

namespace {

struct Scratch {
    Scratch() {
        const auto base = std::filesystem::temp_directory_path();
        std::string pattern = (base / "nimbo-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real name only after this call.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder in " + base.string());
        path = pattern;
    }
    ~Scratch() {
        // The error_code overload reports failure without throwing, which in a destructor would
        // end the process.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::filesystem::path path;
};

std::string Shown(const FieldSet& fields, const FieldDef& def) {
    switch (def.kind) {
        case FieldKind::Edit:
        case FieldKind::MaskedEdit: return "'" + fields.Text(def.id) + "'";
        case FieldKind::Choice: return std::to_string(fields.ItemIndex(def.id));
        case FieldKind::CheckBox: return fields.Checked(def.id) ? "checked" : "clear";
    }
    return {};
}

}  // namespace

const std::filesystem::path& ScratchFolder() {
    static const Scratch scratch;
    return scratch.path;
}

void WriteBytes(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Flushing here exposes a failed open or write, which the stream's destructor would swallow.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string FirstDifference(const FieldSet& a, const FieldSet& b) {
    for (const FieldDef& def : kFieldTable) {
        const std::string left = Shown(a, def);
        const std::string right = Shown(b, def);
        if (left != right) return std::string(def.name) + ": " + left + " != " + right;
    }
    return {};
}

}  // namespace nimbo::fuzz
