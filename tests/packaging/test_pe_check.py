#!/usr/bin/python3
# Each packaging check fails on the fault it exists for. The faults are made in copies of the
# SETUP.exe of this build, changed with pefile or byte for byte, and go through pe_check.py's
# command line the way make-dist.sh runs it; faults a linker cannot produce in that file are
# given to the check functions directly.
#   test_pe_check.py SETUP.exe x86_64|i686 STANDIN_DIR stand-ins|game-data PAYLOAD...
import contextlib
import copy
import io
import os
import sys
import tempfile
import unittest

import pefile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "pecheck"))
import pe_check  # noqa: E402

EXE, ARCH, STANDIN_DIR, KIND = sys.argv[1:5] if len(sys.argv) >= 7 else (None,) * 4
PAYLOADS = sys.argv[5:]  # resource names; at least two, so that some can differ from the rest
DEMO = KIND == "stand-ins"


def original():
    with open(EXE, "rb") as f:
        return f.read()


def run(data, check, *args):
    """pe_check.py CHECK FILE ARGS on a file holding data: (exit status, what it printed)."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "SETUP.exe")
        with open(path, "wb") as f:
            f.write(data)
        out = io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
            status = pe_check.main(["pe_check.py", check, path, *args])
        return status, out.getvalue()


def resource(data, rtype, name):
    """The one resource of that type and name in the executable data."""
    found = [r[3] for r in pe_check.resources_of(pefile.PE(data=data))
             if r[0] == rtype and r[1] == name]
    assert len(found) == 1, (rtype, name, len(found))
    return found[0]


def changed(change):
    """The build's SETUP.exe after change(pe) on its parsed headers."""
    pe = pefile.PE(data=original())
    change(pe)
    return bytes(pe.write())


def replaced(data, old, new):
    assert len(old) == len(new) and data.count(old) == 1, old
    return data.replace(old, new)


class Checks(unittest.TestCase):
    def expect_fault(self, data, check, args, problem):
        status, out = run(data, check, *args)
        self.assertEqual(status, 1, out)
        self.assertIn(problem, out)

    def test_build_passes_every_check(self):
        data = original()
        for check, args in (("imports", []), ("header", [ARCH]),
                            ("resources", ["--demo"] if DEMO else []),
                            ("size", ["none", *PAYLOADS])):
            with self.subTest(check):
                status, out = run(data, check, *args)
                self.assertEqual(status, 0, out)

    def test_imports_only_dlls_from_the_system_folder(self):
        cases = [  # imports, delay-loads, number of problems
            (["KERNEL32.dll", "USER32.dll", "GDI32.dll", "ADVAPI32.dll", "COMDLG32.dll",
              "SHELL32.dll", "ole32.dll", "msvcrt.dll", "api-ms-win-core-synch-l1-2-0.dll"], [], 0),
            (["KERNEL32.dll", "VERSION.dll"], [], 1),      # searched in the program's folder first
            (["KERNEL32.dll", "COMCTL32.dll"], [], 1),     # only through the manifest
            (["KERNEL32.dll", "libstdc++-6.dll"], [], 1),  # runtime not linked statically
            (["KERNEL32.dll"], ["uxtheme.dll"], 1),        # delay-loaded DLLs are searched too
            (["kernel32.dll.evil", "xkernel32.dll"], [], 2),  # names compare whole, not by part
            ([], [], 1),                                    # no import directory
        ]
        for imports, delay, problems in cases:
            with self.subTest(imports=imports, delay=delay):
                found = pe_check.check_imports(imports, delay)
                self.assertEqual(len(found), problems, found)
        # The names the file holds are the ones checked.
        self.expect_fault(replaced(original(), b"ADVAPI32.dll\0", b"COMCTL32.dll\0"),
                          "imports", [], "COMCTL32.dll is not a DLL")

    def test_header_needs_mitigations_and_no_time_stamp(self):
        def clear(flag):
            def change(pe):
                pe.OPTIONAL_HEADER.DllCharacteristics &= ~flag
            return change

        def no_relocations(pe):
            reloc = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY[
                "IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
            reloc.VirtualAddress = reloc.Size = 0

        cases = [
            ("no ASLR", clear(pe_check.DYNAMIC_BASE), "DYNAMIC_BASE"),
            ("no DEP", clear(pe_check.NX_COMPAT), "NX_COMPAT"),
            ("relocations stripped",
             lambda pe: setattr(pe.FILE_HEADER, "Characteristics",
                                pe.FILE_HEADER.Characteristics | pe_check.FILE_RELOCS_STRIPPED),
             "stripped"),
            ("no relocation directory", no_relocations, "no base relocations"),
            ("time stamp", lambda pe: setattr(pe.FILE_HEADER, "TimeDateStamp", 0x65000000),
             "time stamp 0x65000000"),
            ("console program", lambda pe: setattr(pe.OPTIONAL_HEADER, "Subsystem", 3),
             "subsystem 3"),
        ]
        if ARCH == "x86_64":
            cases.append(("no 64-bit ASLR", clear(pe_check.HIGH_ENTROPY_VA), "HIGH_ENTROPY_VA"))
        for what, change, problem in cases:
            with self.subTest(what):
                self.expect_fault(changed(change), "header", [ARCH], problem)
        with self.subTest("checked as the other machine"):
            other = "i686" if ARCH == "x86_64" else "x86_64"
            self.expect_fault(original(), "header", [other], "machine")

    def test_manifest_of_the_project_and_its_faults(self):
        manifest = resource(original(), pe_check.RT_MANIFEST, 1).decode()
        problems, version = pe_check.check_manifest(manifest)
        self.assertEqual(problems, [])
        self.assertRegex(version, r"^\d+\.\d+\.\d+\.\d+$")

        def edit(old, new):
            self.assertIn(old, manifest)
            return manifest.replace(old, new, 1)

        cases = [  # what, text, passes
            ("as invoker", edit('"requireAdministrator"', '"asInvoker"'), False),
            ("UI access", edit('uiAccess="false"', 'uiAccess="true"'), False),
            ("no level", edit("<requestedExecutionLevel", "<requestedExecutionLevelX"), False),
            ("old controls", edit('version="6.0.0.0"', 'version="5.82.0.0"'), False),
            ("no 8.1", edit("{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{}"), False),
            ("not DPI aware", edit(">true/pm</dpiAware>", ">false</dpiAware>"), False),
            ("system-aware on 8.1", edit(">true/pm</dpiAware>", ">true</dpiAware>"), False),
            ("DPI awareness left out", edit("<dpiAware ", "<!-- <dpiAware ").replace(
                "</dpiAware>", "</dpiAware> -->", 1), False),
            ("DPI aware in another namespace", edit(
                "http://schemas.microsoft.com/SMI/2005/WindowsSettings", "urn:x"), False),
            ("DPI aware twice", edit("</windowsSettings>", '<dpiAware xmlns="http://schemas.'
                                     'microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>'
                                     "</windowsSettings>"), False),
            ("no dpiAwareness", edit("<dpiAwareness ", "<!-- <dpiAwareness ").replace(
                "</dpiAwareness>", "</dpiAwareness> -->", 1), False),
            ("version 1 only", edit(">PerMonitorV2, PerMonitor<", ">PerMonitor<"), False),
            ("no fallback to version 1", edit(">PerMonitorV2, PerMonitor<", ">PerMonitorV2<"), False),
            ("system-aware on Windows 10", edit(">PerMonitorV2, PerMonitor<", ">System<"), False),
            ("dpiAwareness in the 2005 namespace", edit(
                "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                "http://schemas.microsoft.com/SMI/2005/WindowsSettings"), False),
            ("DPI aware, blanks and capitals", edit(">true/pm</dpiAware>", "> True/PM </dpiAware>"),
             True),
            ("dpiAwareness, blanks and capitals", edit(">PerMonitorV2, PerMonitor<",
                                                       "> permonitorv2 ,PERMONITOR <"), True),
            ("namespace prefix", edit("<requestedExecutionLevel",
                                      '<v3:requestedExecutionLevel xmlns:v3="urn:x"'), True),
            ("cut short", manifest[:manifest.index("<supportedOS")], False),
        ]
        for what, text, passes in cases:
            with self.subTest(what):
                problems, _ = pe_check.check_manifest(text)
                self.assertEqual(problems == [], passes, problems)
        # The manifest the file carries is the one checked.
        self.expect_fault(
            replaced(original(), b'level="requireAdministrator"', b'level="highestAvailable"    '),
            "resources", ["--demo"] if DEMO else [], "execution level highestAvailable")

    def test_version_strings_and_the_demo_mark(self):
        good = pe_check.version_of(pefile.PE(data=original()))
        name = pe_check.caption_of(resource(original(), pe_check.RT_RCDATA, pe_check.MAIN_FORM))
        self.assertEqual(pe_check.check_version(good, DEMO, name), [])

        def edit(change):
            info = copy.deepcopy(good)
            change(info, info["tables"]["041104B0"])
            return info

        comment = "デモ版: 代用データ入り"
        cases = [  # what, version information, demo build, problem
            # What a resource compiler makes of UTF-8 text read as Latin-1: "『" becomes "ã\x80\x8e".
            ("read as Latin-1", edit(lambda i, t: t.update(ProductName="\u00e3\u0080\u008e")),
             DEMO, "ProductName"),
            ("another name", edit(lambda i, t: t.update(ProductName=name + "2")), DEMO,
             "ProductName"),
            ("no name", edit(lambda i, t: t.pop("ProductName")), DEMO, "ProductName"),
            ("numbers disagree", edit(lambda i, t: i.update(file_version=(1, 0, 0, 1))), DEMO,
             "FileVersion"),
            ("no translation", edit(lambda i, t: i.update(translations=[(0x0409, 1252)])), DEMO,
             "VarFileInfo"),
            ("other table", edit(lambda i, t: i.update(tables={"040904B0": t})), DEMO,
             "no string table"),
            ("missing string", edit(lambda i, t: t.pop("InternalName")), DEMO, "InternalName"),
            ("demo without its mark", edit(lambda i, t: t.pop("Comments", None)), True,
             "a demo build"),
            ("mark without a demo", edit(lambda i, t: t.update(Comments=comment)), False,
             "not a demo build"),
        ]
        for what, info, demo, problem in cases:
            with self.subTest(what):
                problems = pe_check.check_version(info, demo, name)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(problem, problems[0])
        # The file's own mark, read from the file: the opposite claim fails.
        self.expect_fault(original(), "resources", [] if DEMO else ["--demo"], "demo build")

    def test_manifest_and_version_resource_name_one_version(self):
        data = original()
        manifest = [r[3] for r in pe_check.resources_of(pefile.PE(data=data)) if r[0] == 24][0]
        _, version = pe_check.check_manifest(manifest)
        bumped = version[:-1] + str((int(version[-1]) + 1) % 10)
        old = f'name="KLDN.SETUP" version="{version}"'.encode()
        self.expect_fault(replaced(data, old, old.replace(version.encode(), bumped.encode())),
                          "resources", ["--demo"] if DEMO else [],
                          f"manifest names version {bumped}")

    def test_product_name_is_the_main_window_caption(self):
        form = resource(original(), pe_check.RT_RCDATA, pe_check.MAIN_FORM)
        name = pe_check.caption_of(form)
        self.assertTrue(name)
        def text(data):
            return len(data).to_bytes(2, "little") + data

        def image(caption, magic=pe_check.FORM_IMAGE_MAGIC):  # the fields up to the caption
            return magic + text(b"F") + text(b"TF") + (1).to_bytes(4, "little") + text(caption)

        cases = [  # what, form image, caption
            ("a caption", image("名前".encode()) + b"rest of the form", "名前"),
            ("no caption", image(b""), None),
            ("not UTF-8", image("名前".encode("shift_jis")), None),
            ("cut short", image("名前".encode())[:-1], None),
            ("another magic", image(b"A", b"SFI2"), None),
            ("the description's text", "object F: TF\n  Caption = 'A'\nend\n".encode(), None),
        ]
        for what, data, caption in cases:
            with self.subTest(what):
                self.assertEqual(pe_check.caption_of(data), caption)
        # The caption the file's form holds is the one the version resource must repeat.
        old = text(name.encode())
        other = name[1:] + name[0]
        self.assertNotEqual(other, name)
        self.expect_fault(replaced(original(), old, text(other.encode())),
                          "resources", ["--demo"] if DEMO else [], f'caption "{other}"')
        self.expect_fault(replaced(original(), old, b"\xff\xff" + old[2:]),
                          "resources", ["--demo"] if DEMO else [], "form descriptions TFORM1")

    def test_resource_directory_without_time_stamp(self):
        def stamp(pe):
            pe.DIRECTORY_ENTRY_RESOURCE.struct.TimeDateStamp = 0x65000000
        self.expect_fault(changed(stamp), "resources", ["--demo"] if DEMO else [],
                          "time stamp 0x65000000 in the resource directory")

    def test_size_leaves_out_the_payloads(self):
        data = original()
        pe = pefile.PE(data=data)
        without, problems = pe_check.check_size(pe, len(data), None, PAYLOADS)
        self.assertEqual(problems, [])
        payload_bytes = sum(len(r[3]) for r in pe_check.resources_of(pe)
                            if r[0] == pe_check.RT_RCDATA and r[1] in PAYLOADS)
        self.assertGreater(payload_bytes, 0)
        self.assertEqual(without, len(data) - payload_bytes)
        cases = [  # limit, payloads, problems
            (without, PAYLOADS, 0),
            (without - 1, PAYLOADS, 1),
            # A payload that is not there must not make the check pass by counting as zero bytes.
            (len(data), [*PAYLOADS[:-1], PAYLOADS[-1] + "X"], 1),
        ]
        for limit, names, count in cases:
            with self.subTest(limit=limit, names=names):
                status, out = run(data, "size", str(limit), *names)
                self.assertEqual(status, 1 if count else 0, out)

    def test_payload_kind_compares_with_the_stand_ins(self):
        pe = pefile.PE(data=original())
        found, problems = pe_check.payloads_of(pe, PAYLOADS)
        self.assertEqual(problems, [])
        self.assertEqual(pe_check.payload_kind(found, STANDIN_DIR), KIND)
        # Against stand-in folders that hold the file's own payloads, some of them, or none.
        flip = lambda b: bytes([b[0] ^ 1]) + b[1:]
        for same, kind in ((set(PAYLOADS), "stand-ins"), (set(PAYLOADS[1:]), None),
                           (set(), "game-data")):
            with self.subTest(same=same), tempfile.TemporaryDirectory() as tmp:
                for name, data in found.items():
                    with open(os.path.join(tmp, name + ".yp"), "wb") as f:
                        f.write(data if name in same else flip(data))
                self.assertEqual(pe_check.payload_kind(found, tmp), kind)
                status, out = run(original(), "payloads", tmp, *PAYLOADS)
                if kind is None:
                    self.assertEqual(status, 1, out)
                else:
                    self.assertEqual((status, out.strip()), (0, kind))

    def test_unreadable_files_are_not_passed(self):
        for what, data in (("empty", b""), ("text", b"MZ not a program\n" * 8),
                           ("cut after the headers", original()[:1024])):
            with self.subTest(what):
                status, out = run(data, "imports")
                self.assertNotEqual(status, 0, out)


if __name__ == "__main__":
    if EXE is None:
        sys.exit("usage: test_pe_check.py SETUP.exe x86_64|i686 STANDIN_DIR KIND PAYLOAD PAYLOAD...")
    unittest.main(argv=sys.argv[:1])
