// Reads a parsed form description (FormDescription.h) into what it means (FormSpec.h). Run by the
// build on every description the program carries, so that one that does not read fails the build.
//
// Every property is checked against the object it belongs to: its name, the kind of its value and
// the values it may take; every child against the controls there are, none of which holds
// controls of its own. What the loading code binds is checked later, where it is known: at run
// time (FormBindings.h).
#pragma once

#include <string>

#include "toolkit/FormDescription.h"
#include "toolkit/FormSpec.h"

namespace setup::forms {

FormSpec ReadFormSpec(const ObjectDesc& description, const std::string& source);

}  // namespace setup::forms
