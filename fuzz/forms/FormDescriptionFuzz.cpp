// Fuzz target of the form descriptions, from text to the checked form: any bytes are either
// refused with EFormDescriptionError or accepted; what is accepted prints back to a text that
// parses to the same tree. A parsed tree then goes through the reader, into a form image and
// back, the same form again, and through the bindings' check, bound as the loading code would
// bind a form that matches it: refused with EFormDescriptionError, or one control per child, in
// order, placed at several densities. The same bytes as a form image are refused, or decode to a
// form whose image is those very bytes. Anything else (a crash, a sanitizer report, another
// exception) is a fault.
#include <cstdint>
#include <string>

#include "fuzz/FuzzAssert.h"
#include "toolkit/FormBindings.h"
#include "toolkit/FormDescription.h"
#include "toolkit/FormImage.h"
#include "toolkit/FormReader.h"
#include "toolkit/FormSpec.h"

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

// A member for every child, of the kind its class names (a button for any other class), and a
// handler for every event named anywhere: what a form written for this description registers.
void BindAsWritten(const ObjectDesc& o, Bindings& b, bool top) {
    for (const Property& p : o.properties)
        if (p.name.rfind("On", 0) == 0 && p.value.kind == Value::Kind::Identifier) b.handlers.push_back(p.value.text);
    if (!top)
        b.members.push_back({o.name, o.className == "TLabel"   ? ControlKind::Label
                                     : o.className == "TImage" ? ControlKind::Image
                                                               : ControlKind::Button});
    for (const ObjectDesc& child : o.children) BindAsWritten(child, b, false);
}

void CheckReader(const ObjectDesc& parsed) {
    FormSpec form;
    try {
        form = ReadFormSpec(parsed, "F");
    } catch (const EFormDescriptionError&) {
        return;
    }
    const std::string image = EncodeFormImage(form, "F");
    FUZZ_ASSERT(EncodeFormImage(DecodeFormImage(image, "F"), "F") == image);
    Bindings bindings;
    BindAsWritten(parsed, bindings, true);
    CheckBindings(form, parsed.className, bindings, "F");  // bound as written, it must pass
    FUZZ_ASSERT(form.name == parsed.name);
    FUZZ_ASSERT(form.controls.size() == parsed.children.size());
    for (std::size_t i = 0; i < form.controls.size(); ++i) {
        FUZZ_ASSERT(form.controls[i].name == parsed.children[i].name);
        FUZZ_ASSERT(form.controls[i].kind == bindings.members[i].kind);
    }
    FUZZ_ASSERT(!(form.width || form.height) || !(form.clientWidth || form.clientHeight));
    FUZZ_ASSERT(form.pixelsPerInch >= 24 && form.pixelsPerInch <= 960);
    for (int dpi : {96, 144, LayoutDpi(form, 192)}) {
        const Bounds b = PlaceForm(form, dpi, {16, 39}, {20, 46});
        if (dpi == form.pixelsPerInch && !form.clientWidth && !form.clientHeight)
            FUZZ_ASSERT(b.width == form.width.value_or(320) && b.height == form.height.value_or(240));
    }
    // Bound to nothing, a form with controls is refused.
    if (!parsed.children.empty()) {
        bool refused = false;
        try {
            CheckBindings(form, parsed.className, Bindings{}, "F");
        } catch (const EFormDescriptionError&) {
            refused = true;
        }
        FUZZ_ASSERT(refused);
    }
}

// The bytes as a form image.
void CheckImage(std::string_view bytes) {
    FormSpec form;
    try {
        form = DecodeFormImage(bytes, "F");
    } catch (const EFormDescriptionError&) {
        return;
    }
    FUZZ_ASSERT(EncodeFormImage(form, "F") == bytes);
}

}  // namespace
}  // namespace setup::forms

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace setup::forms;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckImage(text);
    ObjectDesc parsed;
    try {
        parsed = ParseFormDescription(text, "F");
    } catch (const EFormDescriptionError&) {
        return 0;
    }
    std::string printed;
    Print(parsed, printed);
    FUZZ_ASSERT(Same(parsed, ParseFormDescription(printed, "F")));
    CheckReader(parsed);
    return 0;
}
