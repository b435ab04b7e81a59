#!/usr/bin/python3
# The packaging checks of SETUP.exe, run on the build machine; the file is read with pefile
# (Debian's python3-pefile), so they need no Wine and check the i686 build too.
#   pe_check.py imports FILE
#   pe_check.py header FILE x86_64|i686
#   pe_check.py resources FILE [--demo]
#   pe_check.py size FILE LIMIT|none PAYLOAD...
#   pe_check.py payloads FILE STANDIN_DIR PAYLOAD...
# Prints what it read and each problem found; exit status 0 when there is none, 1 otherwise,
# 2 when the file cannot be read or parsed.
#
# /usr/bin/python3 on purpose: python3-pefile is installed for Debian's interpreter only.
import os
import sys
import xml.etree.ElementTree as ElementTree

import pefile

MACHINE = {"x86_64": (0x8664, True), "i686": (0x014C, False)}  # machine, PE32+
SUBSYSTEM_GUI = 2
FILE_RELOCS_STRIPPED = 0x0001
HIGH_ENTROPY_VA, DYNAMIC_BASE, NX_COMPAT = 0x0020, 0x0040, 0x0100
RT_RCDATA, RT_VERSION, RT_MANIFEST = 10, 16, 24

# Only DLLs that Windows always takes from its own folder (known DLLs), so a DLL of the same
# name placed next to the executable, in the Downloads folder say, is never loaded instead.
# comctl32 must come through the manifest, not the import table.
ALLOWED_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "comdlg32.dll",
                "shell32.dll", "ole32.dll", "msvcrt.dll"}

SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  # Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
}

# What Explorer's properties page and the UAC prompt show. The version numbers and the product
# name are not fixed here: the build sets them, and the checks demand that every place of the
# file says the same: the numbers in the manifest and the version resource, the name in the
# version resource and the main window's caption.
VERSION_STRINGS = {
    "FileDescription": "『カルドネア』ゲームデータ更新プログラム",
    "InternalName": "SETUP",
    "OriginalFilename": "SETUP.exe",
}
MAIN_FORM = "TFORM1"  # the main window's form description (RT_RCDATA), as its form image
FORM_IMAGE_MAGIC = b"SFI1"  # toolkit/FormImage.h
STRING_TABLE = "041104b0"    # Japanese, UTF-16
TRANSLATION = (0x0411, 1200)  # the same, as VarFileInfo writes it
# A build with the stand-in payloads says so where Explorer shows it; see Packaging.rc.
DEMO_MARK = "デモ版"


def hex_(value):
    return "0x%X" % value


# ---- what the checks read, taken from pefile's parse --------------------------------------

def imports_of(pe):
    """DLL names of the import and the delay-load directories, as written in the file."""
    names = lambda entries: [e.dll.decode("ascii", "replace") for e in entries]
    return (names(getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])),
            names(getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])))


def header_of(pe):
    return {
        "machine": pe.FILE_HEADER.Machine,
        "pe32plus": pe.OPTIONAL_HEADER.Magic == pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS,
        "characteristics": pe.FILE_HEADER.Characteristics,
        "time_stamp": pe.FILE_HEADER.TimeDateStamp,
        "subsystem": pe.OPTIONAL_HEADER.Subsystem,
        "dll_characteristics": pe.OPTIONAL_HEADER.DllCharacteristics,
        "relocation_blocks": len(getattr(pe, "DIRECTORY_ENTRY_BASERELOC", [])),
    }


def key_of(entry):
    """A resource type or name: its number, or its name as text."""
    return str(entry.name) if entry.name is not None else entry.id


def fmt_key(key):
    return f"#{key}" if isinstance(key, int) else key


def resources_of(pe):
    """(type, name, language, data) of every resource, type and name as in key_of."""
    found = []
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for t in root.entries if root else []:
        for n in t.directory.entries if hasattr(t, "directory") else []:
            for lang in n.directory.entries if hasattr(n, "directory") else []:
                d = lang.data.struct
                found.append((key_of(t), key_of(n), lang.id,
                              pe.get_data(d.OffsetToData, d.Size)))
    return found


def version_of(pe):
    """The version resource as pefile reads it: the fixed part's numbers, the string tables
    (key, e.g. "041104B0" -> {name: text}) and the translations (language, code page)."""
    if not getattr(pe, "VS_FIXEDFILEINFO", None):
        return None
    fixed = pe.VS_FIXEDFILEINFO[0]
    split = lambda ms, ls: (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    info = {"file_version": split(fixed.FileVersionMS, fixed.FileVersionLS),
            "product_version": split(fixed.ProductVersionMS, fixed.ProductVersionLS),
            "tables": {}, "translations": []}
    for group in getattr(pe, "FileInfo", []):
        for entry in group:
            for table in getattr(entry, "StringTable", []):
                info["tables"][table.LangID.decode()] = {
                    k.decode(): v.decode() for k, v in table.entries.items()}
            for var in getattr(entry, "Var", []):
                for value in getattr(var, "entry", {}).values():
                    lang, codepage = (int(w, 16) for w in value.split())
                    info["translations"].append((lang, codepage))
    return info


# ---- the checks: each returns the problems it found, one readable line each ----------------

def check_imports(imports, delay_imports):
    problems = []
    for how, names in (("imports", imports), ("delay-loads", delay_imports)):
        for dll in names:
            name = dll.lower()
            if name not in ALLOWED_DLLS and not name.startswith("api-ms-win-"):
                problems.append(f"{how} {dll} is not a DLL Windows always loads from its own folder")
    if not imports:
        problems.append("no import directory: not a program this check understands")
    return problems


def check_header(h, arch):
    """Machine, GUI subsystem, ASLR with relocations, DEP, 64-bit ASLR on x86_64, no time stamp."""
    problems = []
    machine, plus = MACHINE[arch]
    fmt = lambda p: " PE32+" if p else " PE32"
    if h["machine"] != machine or h["pe32plus"] != plus:
        problems.append("machine " + hex_(h["machine"]) + fmt(h["pe32plus"]) + ", expected " +
                        hex_(machine) + fmt(plus))
    if h["subsystem"] != SUBSYSTEM_GUI:
        problems.append(f"subsystem {h['subsystem']}, expected 2 (GUI): a console program "
                        "opens a console window")
    for flag, name, wanted in ((DYNAMIC_BASE, "DYNAMIC_BASE", True),
                               (NX_COMPAT, "NX_COMPAT", True),
                               (HIGH_ENTROPY_VA, "HIGH_ENTROPY_VA", plus)):
        if wanted and not h["dll_characteristics"] & flag:
            problems.append(f"{name} is not set (DllCharacteristics "
                            f"{hex_(h['dll_characteristics'])})")
    # ASLR moves the image only when it can be relocated.
    if h["characteristics"] & FILE_RELOCS_STRIPPED:
        problems.append("relocations are stripped (IMAGE_FILE_RELOCS_STRIPPED)")
    if h["relocation_blocks"] == 0:
        problems.append("no base relocations: DYNAMIC_BASE cannot move the image")
    if h["time_stamp"] != 0:
        problems.append(f"time stamp {hex_(h['time_stamp'])} in the file header: two builds "
                        "would differ")
    return problems


def local(name):
    """A tag or attribute name without its namespace."""
    return name.rsplit("}", 1)[-1]


WINDOWS_SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
WINDOWS_SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
# Per monitor where Windows has it: version 2 from Windows 10 1703, version 1 from 1607 (both read
# dpiAwareness, in this order of preference), "true/pm" on 8.1; Vista to 8 read that as "true",
# system-aware. Windows reads both without regard to case and blanks.
DPI_AWARE = [(WINDOWS_SETTINGS_2005 + "dpiAware", "true/pm")]
DPI_AWARENESS = [(WINDOWS_SETTINGS_2016 + "dpiAwareness", "permonitorv2,permonitor")]


def check_manifest(xml):
    """Administrator level without UI access, Common Controls 6, the supported-OS entries from
    Vista to 10/11, DPI awareness per monitor (one dpiAware of the 2005 Windows settings saying
    true/pm, one dpiAwareness of the 2016 ones saying PerMonitorV2, PerMonitor: the windows lay
    themselves out again on WM_DPICHANGED). Returns the problems and the version of the program's
    own assembly identity."""
    try:
        root = ElementTree.fromstring(xml)
    except ElementTree.ParseError as e:
        return [f"manifest is not well-formed XML: {e}"], None
    problems = []
    version = None
    levels = common_controls = 0
    dpi_aware, dpi_awareness = [], []
    supported = set()
    for element in root.iter():
        tag = local(element.tag)
        attr = {local(k): v for k, v in element.attrib.items()}
        get = lambda name: attr.get(name, "(none)")
        if tag == "requestedExecutionLevel":
            levels += 1
            if get("level") != "requireAdministrator" or get("uiAccess") != "false":
                problems.append(f"execution level {get('level')}, uiAccess {get('uiAccess')}; "
                                "expected requireAdministrator, false")
        elif tag == "assemblyIdentity" and get("name") != "Microsoft.Windows.Common-Controls":
            version = get("version")
        elif tag == "assemblyIdentity":
            common_controls += 1
            if (get("version") != "6.0.0.0" or get("publicKeyToken").lower() != "6595b64144ccf1df"
                    or get("type") != "win32"):
                problems.append("Common Controls dependency is not version 6.0.0.0 of the system")
        elif tag == "supportedOS":
            supported.add(get("Id").lower())
        elif tag in ("dpiAware", "dpiAwareness"):
            found = dpi_aware if tag == "dpiAware" else dpi_awareness
            found.append((element.tag, "".join((element.text or "").split()).lower()))
    if dpi_aware != DPI_AWARE:
        problems.append(f"DPI awareness {dpi_aware or 'missing'}; expected one <dpiAware>true/pm</dpiAware> "
                        "of the 2005 Windows settings")
    if dpi_awareness != DPI_AWARENESS:
        problems.append(f"DPI awareness {dpi_awareness or 'missing'}; expected one <dpiAwareness>"
                        "PerMonitorV2, PerMonitor</dpiAwareness> of the 2016 Windows settings")
    if levels != 1:
        problems.append(f"{levels} requestedExecutionLevel elements, expected 1")
    if common_controls == 0:
        problems.append("no dependency on Common Controls 6")
    if supported != SUPPORTED_OS:
        problems.append("supportedOS entries are " + (" ".join(sorted(supported)) or "missing") +
                        "; expected the five from Vista to 10/11")
    return problems, version


def caption_of(form):
    """The caption of a form image (toolkit/FormImage.h): after the magic come the form's name and
    class name (each a 16-bit length and UTF-8 bytes), its line (32 bits), then its caption the
    same way. None when the bytes are no form image, the caption is empty, or not UTF-8."""
    def text(at):
        if at + 2 > len(form):
            raise ValueError
        end = at + 2 + int.from_bytes(form[at:at + 2], "little")
        if end > len(form):
            raise ValueError
        return form[at + 2:end], end

    if not form.startswith(FORM_IMAGE_MAGIC):
        return None
    try:
        _, at = text(len(FORM_IMAGE_MAGIC))
        _, at = text(at)
        caption, _ = text(at + 4)
        return caption.decode("utf-8") or None
    except (ValueError, UnicodeDecodeError):
        return None


def dotted(numbers):
    return ".".join(str(n) for n in numbers)


def check_version(info, demo, product_name):
    """The Japanese strings as UTF-16, the product name the main window shows, version texts that
    match the numbers, and a comment that marks a demo build as one, and only a demo build."""
    tables = {k.lower(): v for k, v in info["tables"].items()}
    if STRING_TABLE not in tables:
        return [f"no string table {STRING_TABLE}"]
    strings = tables[STRING_TABLE]
    problems = []
    for key, value in VERSION_STRINGS.items():
        if key not in strings:
            problems.append(f"version string {key} is missing")
        elif strings[key] != value:
            problems.append(f'version string {key} reads "{strings[key]}", expected "{value}"')
    if strings.get("ProductName") != product_name:
        problems.append(f'version string ProductName reads "{strings.get("ProductName")}", the '
                        f'main window\'s caption "{product_name}"')
    # The numbers Explorer shows as text must be the ones programs read from the fixed part.
    for key, numbers in (("FileVersion", info["file_version"]),
                         ("ProductVersion", info["product_version"])):
        if strings.get(key) != dotted(numbers):
            problems.append(f"version string {key} does not read {dotted(numbers)}, the number "
                            "of the fixed part")
    if TRANSLATION not in info["translations"]:
        problems.append("VarFileInfo does not name the Japanese UTF-16 string table")
    comments = strings.get("Comments", "")
    if demo and not comments.startswith(DEMO_MARK):
        problems.append(f'a demo build, but the Comments string "{comments}" does not begin '
                        f'with "{DEMO_MARK}"')
    if not demo and DEMO_MARK in comments:
        problems.append(f'not a demo build, but the Comments string reads "{comments}"')
    return problems


def check_resources(pe, demo):
    """The embedded manifest and version resource, each checked as above, the same version in
    both, the product name in the version resource and the main window's caption, and the
    resource directory's time stamp."""
    problems = []
    resources = resources_of(pe)
    forms = [r[3] for r in resources if r[0] == RT_RCDATA and r[1] == MAIN_FORM]
    caption = caption_of(forms[0]) if len(forms) == 1 else None
    if caption is None:
        problems.append(f"{len(forms)} form descriptions {MAIN_FORM}; expected one whose object "
                        "has a caption, the product name")
    manifests = [r for r in resources if r[0] == RT_MANIFEST]
    if len(manifests) != 1 or manifests[0][1] != 1:
        problems.append(f"{len(manifests)} manifest resources; expected exactly one, with ID 1")
    manifest_version = None
    if len(manifests) == 1:
        found, manifest_version = check_manifest(manifests[0][3])
        problems += ["manifest: " + p for p in found]
    versions = [r for r in resources if r[0] == RT_VERSION and r[1] == 1]
    info = version_of(pe)
    if len(versions) != 1 or info is None:
        problems.append(f"{len(versions)} readable version resources with ID 1, expected 1")
    else:
        problems += ["version: " + p for p in check_version(info, demo, caption)]
        if manifests and manifest_version != dotted(info["file_version"]):
            problems.append(f"manifest names version {manifest_version}, the version resource "
                            f"{dotted(info['file_version'])}")
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    if root and root.struct.TimeDateStamp != 0:
        problems.append(f"time stamp {hex_(root.struct.TimeDateStamp)} in the resource "
                        "directory: two builds would differ")
    return problems


def payloads_of(pe, names):
    """The RT_RCDATA resource of each name; a problem for each that is not there exactly once."""
    found, problems = {}, []
    for name in names:
        data = [r[3] for r in resources_of(pe) if r[0] == RT_RCDATA and r[1] == name]
        if len(data) != 1:
            problems.append(f"payload {name}: {len(data)} RCDATA resources, expected 1")
        else:
            found[name] = data[0]
    return found, problems


def check_size(pe, file_size, limit, names):
    """File size minus the payloads, against limit (None: no limit)."""
    found, problems = payloads_of(pe, names)
    without = file_size - sum(len(d) for d in found.values())
    if limit is not None and without > limit:
        problems.append(f"{without} bytes without the payloads, more than {limit}")
    return without, problems


def payload_kind(found, standin_dir):
    """"stand-ins" when every payload is byte for byte the stand-in container of that name,
    "game-data" when none is, None for a mixture."""
    def standin(name):
        with open(os.path.join(standin_dir, name + ".yp"), "rb") as f:
            return f.read()
    same = [standin(name) == data for name, data in found.items()]
    return "stand-ins" if all(same) else "game-data" if not any(same) else None


# ---- command line ------------------------------------------------------------------------

def report(path, check, problems):
    for p in problems:
        print(f"{path}: {check}: {p}")
    if not problems:
        print(f"{path}: {check}: ok")
    return 1 if problems else 0


USAGE = ("usage: pe_check.py imports FILE | header FILE x86_64|i686 | resources FILE [--demo] |\n"
         "       size FILE LIMIT|none PAYLOAD... | payloads FILE STANDIN_DIR PAYLOAD...")


def main(argv):
    if len(argv) < 3:
        print(USAGE, file=sys.stderr)
        return 2
    check, path, args = argv[1], argv[2], argv[3:]
    try:
        pe = pefile.PE(path)
    except (OSError, pefile.PEFormatError) as e:
        print(f"pe_check: {path}: {e}", file=sys.stderr)
        return 2

    if check == "imports" and not args:
        imports, delay = imports_of(pe)
        for dll in imports:
            print("import", dll)
        for dll in delay:
            print("delay-load", dll)
        return report(path, check, check_imports(imports, delay))
    if check == "header" and len(args) == 1 and args[0] in MACHINE:
        h = header_of(pe)
        print(f"machine {hex_(h['machine'])}, DllCharacteristics "
              f"{hex_(h['dll_characteristics'])}, {h['relocation_blocks']} relocation blocks, "
              f"time stamp {hex_(h['time_stamp'])}")
        return report(path, check, check_header(h, args[0]))
    if check == "resources" and args in ([], ["--demo"]):
        for rtype, name, lang, data in resources_of(pe):
            print(f"resource {fmt_key(rtype)} {fmt_key(name)} lang 0x{lang:04X}: {len(data)} bytes")
        info = version_of(pe)
        for key, value in (info or {}).get("tables", {}).get("041104B0", {}).items():
            print(f"version {key}: {value}")
        for rtype, name, _, data in resources_of(pe):
            if rtype == RT_RCDATA and name == MAIN_FORM:
                print(f"form {name} caption: {caption_of(data)}")
        return report(path, check, check_resources(pe, demo=bool(args)))
    if check == "size" and args and (args[0] == "none" or args[0].isdigit()):
        limit = None if args[0] == "none" else int(args[0])
        size = os.path.getsize(path)
        without, problems = check_size(pe, size, limit, args[1:])
        print(f"file {size} bytes, payloads {size - without} bytes, without payloads "
              f"{without} bytes" + ("" if limit is None else f" (limit {limit})"))
        return report(path, check, problems)
    if check == "payloads" and len(args) >= 2:
        # Prints "stand-ins" or "game-data" for the release script.
        found, problems = payloads_of(pe, args[1:])
        kind = None if problems else payload_kind(found, args[0])
        if not problems and kind is None:
            problems.append(f"some payloads are the stand-ins of {args[0]}, some are not")
        for p in problems:
            print(f"{path}: payloads: {p}", file=sys.stderr)
        if kind:
            print(kind)
        return 1 if problems else 0
    print(USAGE, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
