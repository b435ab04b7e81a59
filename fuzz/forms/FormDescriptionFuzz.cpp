// Fuzz target of the form description parser: any bytes are either refused with
// EFormDescriptionError or accepted; what is accepted prints back to a text that parses to the
// same tree. Anything else (a crash, a sanitizer report, another exception) is a fault.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "toolkit/FormDescription.h"

namespace setup::forms {
namespace {

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c;
        if (c == '\'') q += '\'';
    }
    return q + "'";
}

void Print(const ObjectDesc& o, std::string& out) {
    out += "object " + o.name + ": " + o.className + "\n";
    for (const Property& p : o.properties) {
        out += p.name + " = ";
        switch (p.value.kind) {
        case Value::Kind::String:
            out += Quote(p.value.text);
            break;
        case Value::Kind::Integer:
            out += std::to_string(p.value.integer);
            break;
        case Value::Kind::Identifier:
            out += p.value.text;
            break;
        case Value::Kind::Set: {
            out += "[";
            for (std::size_t i = 0; i < p.value.items.size(); ++i) out += (i ? ", " : "") + p.value.items[i];
            out += "]";
            break;
        }
        }
        out += "\n";
    }
    for (const ObjectDesc& child : o.children) Print(child, out);
    out += "end\n";
}

bool Same(const ObjectDesc& a, const ObjectDesc& b) {
    if (a.name != b.name || a.className != b.className || a.properties.size() != b.properties.size() ||
        a.children.size() != b.children.size())
        return false;
    for (std::size_t i = 0; i < a.properties.size(); ++i) {
        const Property &p = a.properties[i], &q = b.properties[i];
        if (p.name != q.name || p.value.kind != q.value.kind || p.value.text != q.value.text ||
            p.value.integer != q.value.integer || p.value.items != q.value.items)
            return false;
    }
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!Same(a.children[i], b.children[i])) return false;
    return true;
}

}  // namespace
}  // namespace setup::forms

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace setup::forms;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ObjectDesc parsed;
    try {
        parsed = ParseFormDescription(text, "F");
    } catch (const EFormDescriptionError&) {
        return 0;
    }
    std::string printed;
    Print(parsed, printed);
    if (!Same(parsed, ParseFormDescription(printed, "F"))) std::abort();
    return 0;
}
