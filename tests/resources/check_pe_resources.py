#!/usr/bin/python3
"""Checks the headers and resources of a built TwinCount.exe.

usage: check_pe_resources.py EXE --frm-base FrmBase.layout --frm-main FrmMain.layout
                             [--version 1.0.0.0]

Prints one PASS/FAIL line per check and exits 1 if any failed. Needs pefile (Debian:
python3-pefile), which is why the shebang names the system interpreter.
"""

import argparse
import struct
import sys
import xml.etree.ElementTree as ET

try:
    import pefile
except ImportError:
    sys.exit(f"check_pe_resources: {sys.executable} has no pefile module "
             "(install python3-pefile and run with /usr/bin/python3)")

RT_ICON = 3
RT_RCDATA = 10
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"

COMMON_CONTROLS = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "processorArchitecture": "*",
    "language": "*",
    "publicKeyToken": "6595b64144ccf1df",
}
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
# The supportedOS ids of the Windows versions the program supports, as Windows defines them.
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "10 and 11",
}
ICON_SIZES = [16, 24, 32, 48, 256]
# winver.h: VOS__WINDOWS32 is 0x4; 0x40004 would be VOS_NT_WINDOWS32.
VOS__WINDOWS32 = 0x00000004
VFT_APP = 0x1
VS_FFI_SIGNATURE = 0xFEEF04BD


class CheckFailed(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise CheckFailed(message)


# ---- resource directory -------------------------------------------------------------------------

def entry_key(entry):
    """A directory entry's name (str) or id (int)."""
    return str(entry.name) if entry.name is not None else entry.id


def resources_of_type(pe, type_id):
    """{name or id: [bytes of each language]} for one resource type."""
    found = {}
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for type_entry in directory.entries if directory else []:
        if type_entry.name is not None or type_entry.id != type_id:
            continue
        for name_entry in type_entry.directory.entries:
            found[entry_key(name_entry)] = [
                pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                for language in name_entry.directory.entries]
    return found


def single(resources, key, what):
    expect(key in resources, f"no {what} resource {key!r} (found {sorted(map(str, resources))})")
    languages = resources[key]
    expect(len(languages) == 1, f"{what} {key!r} exists in {len(languages)} languages, not one")
    return languages[0]


# ---- what the checks share ----------------------------------------------------------------------

class Image:
    """The executable and its parsed parts; a part that cannot be parsed fails every check that
    needs it, with the same message."""

    def __init__(self, pe, args):
        self.pe, self.args = pe, args
        self._parts = {}

    def _part(self, name, parse):
        if name not in self._parts:
            try:
                self._parts[name] = (parse(), None)
            except CheckFailed as error:
                self._parts[name] = (None, error)
        value, error = self._parts[name]
        if error is not None:
            raise error
        return value

    def manifest(self):
        return self._part("manifest", self._parse_manifest)

    def version(self):
        return self._part("version", self._parse_version)

    def _parse_manifest(self):
        manifests = resources_of_type(self.pe, RT_MANIFEST)
        text = single(manifests, CREATEPROCESS_MANIFEST_RESOURCE_ID, "RT_MANIFEST")
        expect(len(manifests) == 1,
               f"manifest resources {sorted(map(str, manifests))}, expected only id 1")
        try:
            root = ET.fromstring(text)
        except ET.ParseError as error:
            raise CheckFailed(f"manifest is not well-formed XML: {error}") from None
        expect(root.tag == ASM_V1 + "assembly", f"manifest root is {root.tag}, not asm.v1 assembly")
        return root

    def _parse_version(self):
        versions = resources_of_type(self.pe, RT_VERSION)
        expect(list(versions) == [1], f"RT_VERSION resources {list(versions)}, expected only id 1")
        root, _ = parse_version_node(single(versions, 1, "RT_VERSION"), 0)
        expect(root.key == "VS_VERSION_INFO", f"version root key is {root.key!r}")
        expect(len(root.value) == 52, f"VS_FIXEDFILEINFO is {len(root.value)} bytes, not 52")
        expect(struct.unpack_from("<I", root.value)[0] == VS_FFI_SIGNATURE,
               "VS_FIXEDFILEINFO has a bad signature")
        blocks = {}
        for child in root.children:
            expect(child.key not in blocks, f"two {child.key!r} blocks")
            blocks[child.key] = child
        expect(sorted(blocks) == ["StringFileInfo", "VarFileInfo"],
               f"version blocks {sorted(blocks)}, expected StringFileInfo and VarFileInfo")
        return root, blocks


class VersionNode:
    def __init__(self, key, is_text, value, children):
        self.key, self.is_text, self.value, self.children = key, is_text, value, children

    def text(self):
        return self.value.decode("utf-16-le").split("\0", 1)[0]


def align4(offset):
    return (offset + 3) & ~3


def parse_version_node(data, offset, depth=0, leaf=False):
    """A VS_VERSIONINFO node and its children: StringFileInfo > StringTable > String, and
    VarFileInfo > Var. A leaf's value runs to the node's end, whichever way its writer counted
    wValueLength (characters or bytes)."""
    expect(offset + 6 <= len(data), f"version resource cut short at offset {offset}")
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    expect(length >= 6 and end <= len(data), f"version node at {offset} has a bad length {length}")
    key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
        expect(key_end + 2 <= end, f"version node at {offset} has no terminated key")
    key = data[offset + 6:key_end].decode("utf-16-le")
    position = align4(key_end + 2)
    if leaf:
        return VersionNode(key, value_type == 1, data[position:end], []), end
    value = data[position:min(position + value_length, end)]
    position = align4(position + value_length)
    children = []
    children_are_leaves = key == "VarFileInfo" or depth == 2
    while position < end:
        child, child_end = parse_version_node(data, position, depth + 1, children_are_leaves)
        children.append(child)
        position = align4(child_end)
    return VersionNode(key, value_type == 1, value, children), end


def version_tuple(most, least):
    return f"{most >> 16}.{most & 0xFFFF}.{least >> 16}.{least & 0xFFFF}"


def icon_image_size(data):
    """(width, height) of one RT_ICON image: a PNG or a DIB whose height counts the AND mask."""
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        expect(data[12:16] == b"IHDR", "PNG icon image without IHDR")
        return struct.unpack(">II", data[16:24])
    expect(len(data) >= 40, f"icon image of {len(data)} bytes")
    header_size, width, height = struct.unpack_from("<Iii", data, 0)
    expect(header_size >= 40, f"icon bitmap header of {header_size} bytes")
    return width, height // 2


# ---- checks -------------------------------------------------------------------------------------

def check_pe32(image):
    magic = image.pe.OPTIONAL_HEADER.Magic
    expect(magic == pefile.OPTIONAL_HEADER_MAGIC_PE,
           f"optional header magic 0x{magic:x}, expected PE32 (0x10b), not PE32+ (0x20b)")
    return "PE32"


def check_machine(image):
    machine = image.pe.FILE_HEADER.Machine
    expect(machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"],
           f"machine 0x{machine:x}, expected i386 (0x14c)")
    return "i386"


def check_large_address_aware(image):
    flags = image.pe.FILE_HEADER.Characteristics
    expect(flags & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_LARGE_ADDRESS_AWARE"],
           f"characteristics 0x{flags:x} without LARGE_ADDRESS_AWARE (0x20): the program would "
           "get 2 GB of address space on 64-bit Windows, not 4 GB")
    return "LARGE_ADDRESS_AWARE"


def check_subsystem(image):
    subsystem = image.pe.OPTIONAL_HEADER.Subsystem
    expect(subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"],
           f"subsystem {subsystem}, expected WINDOWS_GUI (2)")
    return "WINDOWS_GUI"


def check_stripped(image):
    header = image.pe.FILE_HEADER
    expect(header.NumberOfSymbols == 0,
           f"{header.NumberOfSymbols} COFF symbols: the shipped program keeps none (its debug "
           "information is in TwinCount.exe.debug)")

    # A section name longer than eight characters is "/offset" into the string table, which
    # follows the (empty) symbol table.
    def name(section):
        short = section.Name.rstrip(b"\0")
        if not short.startswith(b"/"):
            return short
        data = image.pe.__data__
        start = header.PointerToSymbolTable + 18 * header.NumberOfSymbols + int(short[1:])
        return bytes(data[start:data.find(b"\0", start)])

    expect(b".gnu_debuglink" in [name(s) for s in image.pe.sections],
           "no .gnu_debuglink section naming TwinCount.exe.debug")
    return "no COFF symbols, a debug link"


def check_manifest_identity(image):
    identity = image.manifest().find(ASM_V1 + "assemblyIdentity")
    expect(identity is not None, "manifest has no assemblyIdentity of its own")
    expect(identity.get("type") == "win32",
           f"own assemblyIdentity type={identity.get('type')!r}, expected 'win32'")
    expect(identity.get("version") == image.args.version,
           f"own assemblyIdentity version={identity.get('version')!r}, "
           f"expected {image.args.version!r}")
    return f"{identity.get('name')} {identity.get('version')}"


def check_manifest_common_controls(image):
    path = f"{ASM_V1}dependency/{ASM_V1}dependentAssembly/{ASM_V1}assemblyIdentity"
    controls = [d for d in image.manifest().findall(path)
                if d.get("name") == COMMON_CONTROLS["name"]]
    expect(len(controls) == 1,
           f"{len(controls)} dependencies on {COMMON_CONTROLS['name']}, expected one")
    wrong = []
    for attribute, wanted in COMMON_CONTROLS.items():
        actual = controls[0].get(attribute)
        if attribute == "publicKeyToken" and actual is not None:
            actual = actual.lower()
        if actual != wanted:
            wrong.append(f"{attribute}={actual!r} (expected {wanted!r})")
    expect(not wrong, "common controls dependency has " + ", ".join(wrong))
    return f"{COMMON_CONTROLS['name']} {COMMON_CONTROLS['version']}"


def check_manifest_execution_level(image):
    levels = image.manifest().findall(f"{ASM_V3}trustInfo/{ASM_V3}security/"
                                      f"{ASM_V3}requestedPrivileges/{ASM_V3}requestedExecutionLevel")
    expect(len(levels) == 1, f"{len(levels)} requestedExecutionLevel elements, expected one")
    level, ui_access = levels[0].get("level"), levels[0].get("uiAccess")
    expect(level == "asInvoker" and ui_access == "false",
           f"level={level!r} uiAccess={ui_access!r}, expected 'asInvoker' and 'false'")
    return "asInvoker, uiAccess false"


def check_manifest_supported_os(image):
    sections = image.manifest().findall(f"{COMPAT}compatibility/{COMPAT}application")
    expect(len(sections) == 1, f"{len(sections)} compatibility sections, expected one")
    ids = [os.get("Id", "").lower() for os in sections[0].findall(f"{COMPAT}supportedOS")]
    expect(len(ids) == len(set(ids)), f"supportedOS ids repeated: {ids}")
    unknown = [i for i in ids if i not in SUPPORTED_OS]
    expect(not unknown, f"supportedOS ids of no version from 7 to 11: {unknown}")
    missing = [name for i, name in SUPPORTED_OS.items() if i not in ids]
    expect(not missing, f"no supportedOS for Windows {', '.join(missing)}")
    return "Windows " + ", ".join(SUPPORTED_OS[i] for i in ids)


def check_version_fixed(image):
    root, _ = image.version()
    (_signature, _struc, file_ms, file_ls, product_ms, product_ls, flags_mask, flags, _os,
     _type, _subtype, _date_ms, _date_ls) = struct.unpack("<13I", root.value)
    file_version = version_tuple(file_ms, file_ls)
    product_version = version_tuple(product_ms, product_ls)
    wanted = image.args.version
    expect(file_version == wanted and product_version == wanted,
           f"FileVersion {file_version} ProductVersion {product_version}, expected {wanted}")
    expect(flags_mask == 0x3F and flags == 0,
           f"FILEFLAGSMASK 0x{flags_mask:x} FILEFLAGS 0x{flags:x}, expected 0x3f and 0")
    return f"FileVersion and ProductVersion {wanted}"


def check_version_file_os(image):
    file_os = struct.unpack_from("<I", image.version()[0].value, 32)[0]
    expect(file_os == VOS__WINDOWS32,
           f"FILEOS 0x{file_os:x}, expected VOS__WINDOWS32 (0x{VOS__WINDOWS32:x})")
    return "VOS__WINDOWS32"


def check_version_file_type(image):
    file_type, file_subtype = struct.unpack_from("<II", image.version()[0].value, 36)
    expect(file_type == VFT_APP and file_subtype == 0,
           f"FILETYPE {file_type} FILESUBTYPE {file_subtype}, expected VFT_APP (1) and 0")
    return "VFT_APP"


def check_version_strings(image):
    tables = image.version()[1]["StringFileInfo"].children
    expect([t.key.upper() for t in tables] == ["040904E4"],
           f"string tables {[t.key for t in tables]}, expected exactly '040904E4'")
    strings = [(s.key, s.text()) for s in tables[0].children]
    wanted = [("FileVersion", image.args.version), ("ProductVersion", image.args.version)]
    expect(sorted(strings) == wanted, f"strings {strings}, expected exactly {wanted}")
    return "040904E4: FileVersion, ProductVersion"


def check_version_translation(image):
    variables = image.version()[1]["VarFileInfo"].children
    expect([v.key for v in variables] == ["Translation"],
           f"VarFileInfo holds {[v.key for v in variables]}, expected Translation only")
    value = variables[0].value
    expect(len(value) % 4 == 0, f"Translation is {len(value)} bytes")
    pairs = [struct.unpack_from("<HH", value, i) for i in range(0, len(value), 4)]
    expect(pairs == [(0x0409, 0x04E4)],
           f"Translation {[f'0x{a:04x} 0x{b:04x}' for a, b in pairs]}, expected 0x0409 0x04e4")
    return "0x0409 0x04E4"


def check_icons(image):
    group = single(resources_of_type(image.pe, RT_GROUP_ICON), "MAINICON", "RT_GROUP_ICON")
    expect(len(group) >= 6, "MAINICON group header cut short")
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    expect(reserved == 0 and kind == 1, f"MAINICON group header {reserved}, {kind}")
    expect(len(group) >= 6 + 14 * count, f"MAINICON group of {count} entries is cut short")
    images = resources_of_type(image.pe, RT_ICON)
    sizes = []
    for index in range(count):
        width, height, _colors, _reserved, _planes, _bits, size, image_id = struct.unpack_from(
            "<BBBBHHIH", group, 6 + 14 * index)
        width, height = width or 256, height or 256
        expect(width == height, f"MAINICON image {index} is {width}x{height}")
        data = single(images, image_id, "RT_ICON")
        expect(len(data) == size, f"RT_ICON {image_id}: {len(data)} bytes, group says {size}")
        actual = icon_image_size(data)
        expect(actual == (width, height),
               f"RT_ICON {image_id} is {actual[0]}x{actual[1]}, group says {width}x{height}")
        sizes.append(width)
    expect(sorted(sizes) == ICON_SIZES, f"MAINICON sizes {sorted(sizes)}, expected {ICON_SIZES}")
    return "MAINICON " + ", ".join(map(str, sorted(sizes))) + " px"


def rcdata_check(name, path_of):
    def check(image):
        path = path_of(image.args)
        try:
            with open(path, "rb") as source:
                wanted = source.read()
        except OSError as error:
            raise CheckFailed(f"cannot read {path}: {error.strerror}") from None
        actual = single(resources_of_type(image.pe, RT_RCDATA), name, "RCDATA")
        expect(actual == wanted,
               f"RCDATA {name} ({len(actual)} bytes) differs from {path} ({len(wanted)} bytes)")
        return f"same {len(actual)} bytes as {path}"
    return check


CHECKS = [
    ("pe32", check_pe32),
    ("machine", check_machine),
    ("large-address-aware", check_large_address_aware),
    ("subsystem", check_subsystem),
    ("stripped", check_stripped),
    ("manifest-identity", check_manifest_identity),
    ("manifest-common-controls", check_manifest_common_controls),
    ("manifest-execution-level", check_manifest_execution_level),
    ("manifest-supported-os", check_manifest_supported_os),
    ("version-fixed", check_version_fixed),
    ("version-fileos", check_version_file_os),
    ("version-filetype", check_version_file_type),
    ("version-strings", check_version_strings),
    ("version-translation", check_version_translation),
    ("icons", check_icons),
    ("rcdata-TFRMBASE", rcdata_check("TFRMBASE", lambda args: args.frm_base)),
    ("rcdata-TFRMMAIN", rcdata_check("TFRMMAIN", lambda args: args.frm_main)),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("exe")
    parser.add_argument("--frm-base", required=True, help="res/FrmBase.layout")
    parser.add_argument("--frm-main", required=True, help="res/FrmMain.layout")
    parser.add_argument("--version", default="1.0.0.0", help="expected version, four parts")
    args = parser.parse_args()

    try:
        image = Image(pefile.PE(args.exe), args)
    except (OSError, pefile.PEFormatError) as error:
        print(f"FAIL open: {args.exe}: {error}")
        return 1

    failed = []
    for name, check in CHECKS:
        try:
            print(f"PASS {name}: {check(image)}")
        except CheckFailed as error:
            print(f"FAIL {name}: {error}")
            failed.append(name)
    if failed:
        print(f"{args.exe}: {len(failed)} of {len(CHECKS)} checks failed: {', '.join(failed)}")
        return 1
    print(f"{args.exe}: all {len(CHECKS)} checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
