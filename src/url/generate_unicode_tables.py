#!/usr/bin/env python3
"""Generates the Unicode tables of the URL library's domain-to-ASCII step.

Reads the Unicode Character Database of Debian's `unicode-data` package (UnicodeData.txt,
DerivedNormalizationProps.txt, ArabicShaping.txt, DerivedAge.txt) and the UTS #46 mapping table of
Debian's `unicode-idna` package (IdnaMappingTable.txt), and writes one C++ source with:

- the IDNA mapping as sorted ranges (status, and a code point delta or a string of the pool),
  with UseSTD3ASCIIRules=false folded in and deviations kept (nontransitional processing);
- per-code-point properties as sorted ranges: canonical combining class, bidi class, joining type,
  and whether the code point is a mark;
- full canonical decompositions and the primary composites for NFC.

Usage: generate_unicode_tables.py <ucd dir> <IdnaMappingTable.txt> <output .cc>
"""

import os
import re
import sys

MAX_CODE_POINT = 0x10FFFF

# Must match url::unicode::IdnaStatus in unicode_tables.h.
IDNA_VALID, IDNA_IGNORED, IDNA_MAPPED_DELTA, IDNA_MAPPED_STRING, IDNA_DISALLOWED = range(5)

# Must match url::unicode::BidiClass.
BIDI_CLASSES = ["L", "R", "AL", "AN", "EN", "ES", "CS", "ET", "ON", "BN", "NSM", "OTHER"]
# Must match url::unicode::JoiningType.
JOINING_TYPES = ["U", "L", "R", "D", "C", "T"]


def fail(message):
    sys.stderr.write("generate_unicode_tables: %s\n" % message)
    sys.exit(1)


def data_lines(path):
    """Yields the fields of each data line (comments stripped, fields trimmed)."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def code_range(text):
    if ".." in text:
        first, last = text.split("..")
        return int(first, 16), int(last, 16)
    return int(text, 16), int(text, 16)


def file_version(path, name):
    with open(path, encoding="utf-8") as f:
        head = f.read(2000)
    m = re.search(r"Version: (\d+\.\d+\.\d+)", head) or re.search(name + r"-(\d+\.\d+\.\d+)", head)
    if not m:
        fail("no version line in %s" % path)
    return m.group(1)


def read_unicode_data(ucd):
    """Returns {cp: (gc, ccc, bidi, decomposition)} with ranges expanded lazily as tuples."""
    records = {}
    ranges = []
    pending = None
    for fields in data_lines(os.path.join(ucd, "UnicodeData.txt")):
        cp = int(fields[0], 16)
        name, gc, ccc, bidi, decomp = fields[1], fields[2], int(fields[3]), fields[4], fields[5]
        if name.endswith(", First>"):
            pending = cp
            continue
        if name.endswith(", Last>"):
            ranges.append((pending, cp, gc, ccc, bidi))
            pending = None
            continue
        records[cp] = (gc, ccc, bidi, decomp)
    return records, ranges


def build_properties(records, ranges, joining):
    """Per-code-point packed value: ccc (bits 0-7), bidi (8-11), joining (12-14), mark (15)."""
    default_bidi = BIDI_CLASSES.index("L")

    def pack(gc, ccc, bidi, cp):
        b = BIDI_CLASSES.index(bidi) if bidi in BIDI_CLASSES else BIDI_CLASSES.index("OTHER")
        jt = joining.get(cp)
        if jt is None:
            jt = "T" if gc in ("Mn", "Me", "Cf") else "U"
        mark = 1 if gc.startswith("M") else 0
        return ccc | (b << 8) | (JOINING_TYPES.index(jt) << 12) | (mark << 15)

    default = default_bidi << 8
    values = {}
    for cp, (gc, ccc, bidi, _) in records.items():
        values[cp] = pack(gc, ccc, bidi, cp)
    range_list = []
    for first, last, gc, ccc, bidi in ranges:
        range_list.append((first, last, pack(gc, ccc, bidi, first)))
    # Sorted ranges covering the whole code space; each runs until the next start.
    points = sorted(values.items())
    starts, packed = [], []

    def add(cp, value):
        if packed and packed[-1] == value:
            return
        starts.append(cp)
        packed.append(value)

    events = [(cp, cp, v) for cp, v in points] + range_list
    events.sort()
    cursor = 0
    for first, last, value in events:
        if first > cursor:
            add(cursor, default)
        add(first, value)
        cursor = last + 1
    if cursor <= MAX_CODE_POINT:
        add(cursor, default)
    return starts, packed


def read_joining(ucd):
    joining = {}
    for fields in data_lines(os.path.join(ucd, "ArabicShaping.txt")):
        joining[int(fields[0], 16)] = fields[2]
    return joining


def read_composition_exclusions(ucd):
    excluded = set()
    for fields in data_lines(os.path.join(ucd, "DerivedNormalizationProps.txt")):
        if len(fields) >= 2 and fields[1] == "Full_Composition_Exclusion":
            first, last = code_range(fields[0])
            excluded.update(range(first, last + 1))
    return excluded


def build_normalization(records, excluded):
    canonical = {}
    for cp, (_, _, _, decomp) in records.items():
        if decomp and not decomp.startswith("<"):
            canonical[cp] = [int(x, 16) for x in decomp.split()]

    def full(cp):
        if cp not in canonical:
            return [cp]
        out = []
        for part in canonical[cp]:
            out.extend(full(part))
        return out

    decompositions = {cp: full(cp) for cp in canonical}
    compositions = {}
    for cp, parts in canonical.items():
        if len(parts) == 2 and cp not in excluded:
            compositions[(parts[0], parts[1])] = cp
    return decompositions, compositions


def build_idna(path):
    entries = []  # (first, last, status, payload) with payload a delta or a mapping tuple
    for fields in data_lines(path):
        first, last = code_range(fields[0])
        status = fields[1]
        mapping = tuple(int(x, 16) for x in fields[2].split()) if len(fields) > 2 and fields[2] else ()
        if status in ("valid", "deviation", "disallowed_STD3_valid"):
            # Nontransitional processing keeps deviations; URLs use UseSTD3ASCIIRules=false.
            entries.append((first, last, IDNA_VALID, None))
        elif status == "ignored":
            entries.append((first, last, IDNA_IGNORED, None))
        elif status in ("mapped", "disallowed_STD3_mapped"):
            if len(mapping) == 1:
                # Ranges whose members map one-to-one by a constant offset share one entry.
                for cp in range(first, last + 1):
                    entries.append((cp, cp, IDNA_MAPPED_DELTA, mapping[0] - cp))
            else:
                entries.append((first, last, IDNA_MAPPED_STRING, mapping))
        elif status == "disallowed":
            entries.append((first, last, IDNA_DISALLOWED, None))
        else:
            fail("unknown IDNA status %s" % status)
    entries.sort()
    cursor = 0
    merged = []
    for first, last, status, payload in entries:
        if first != cursor:
            fail("IDNA mapping table has a gap or overlap at %04X" % first)
        cursor = last + 1
        if merged and merged[-1][2] == status and merged[-1][3] == payload:
            merged[-1] = (merged[-1][0], last, status, payload)
        else:
            merged.append((first, last, status, payload))
    if cursor != MAX_CODE_POINT + 1:
        fail("IDNA mapping table does not reach U+10FFFF")

    pool = []
    pool_index = {}
    starts, infos = [], []
    for first, _, status, payload in merged:
        if status == IDNA_MAPPED_DELTA:
            info = status | (payload << 3)
            info &= 0xFFFFFFFF
        elif status == IDNA_MAPPED_STRING:
            if payload not in pool_index:
                pool_index[payload] = len(pool)
                pool.extend(payload)
            if len(payload) > 31 or pool_index[payload] >= (1 << 24):
                fail("mapping does not fit the packed form")
            info = status | (len(payload) << 3) | (pool_index[payload] << 8)
        else:
            info = status
        starts.append(first)
        infos.append(info)
    return starts, infos, pool


def c_array(ctype, name, values, per_line=12, fmt="0x%X"):
    lines = ["constexpr %s %s[] = {" % (ctype, name)]
    for i in range(0, len(values), per_line):
        chunk = values[i:i + per_line]
        lines.append("    " + ", ".join(fmt % v for v in chunk) + ",")
    lines.append("};")
    return "\n".join(lines)


def main():
    if len(sys.argv) != 4:
        fail("usage: generate_unicode_tables.py <ucd dir> <IdnaMappingTable.txt> <output .cc>")
    ucd, idna_path, output = sys.argv[1:]
    ucd_version = file_version(os.path.join(ucd, "DerivedAge.txt"), "DerivedAge")
    idna_version = file_version(idna_path, "IdnaMappingTable")
    if ucd_version != idna_version:
        fail("Unicode data %s and IDNA mapping table %s differ in version" %
             (ucd_version, idna_version))

    records, ranges = read_unicode_data(ucd)
    prop_starts, prop_values = build_properties(records, ranges, read_joining(ucd))
    decompositions, compositions = build_normalization(records,
                                                       read_composition_exclusions(ucd))
    idna_starts, idna_infos, idna_pool = build_idna(idna_path)

    decomp_cps = sorted(decompositions)
    decomp_pool, decomp_infos = [], []
    for cp in decomp_cps:
        parts = decompositions[cp]
        decomp_infos.append(len(decomp_pool) << 3 | len(parts))
        if len(parts) > 7 or (len(decomp_pool) << 3) > 0xFFFF:
            fail("decomposition does not fit the packed form")
        decomp_pool.extend(parts)
    comp_keys = sorted(compositions)
    comp_pairs = [(a << 21) | b for a, b in comp_keys]
    comp_values = [compositions[k] for k in comp_keys]

    out = []
    out.append("// Generated by src/url/generate_unicode_tables.py from the Unicode %s data of"
               % ucd_version)
    out.append("// Debian's unicode-data and unicode-idna packages. Do not edit.")
    out.append('#include "url/unicode_tables.h"')
    out.append("")
    out.append("namespace url::unicode {")
    out.append("")
    out.append("namespace {")
    out.append("")
    out.append(c_array("char32_t", "kIdnaStarts", idna_starts))
    out.append(c_array("std::uint32_t", "kIdnaInfos", idna_infos))
    out.append(c_array("char32_t", "kIdnaPool", idna_pool))
    out.append(c_array("char32_t", "kPropertyStarts", prop_starts))
    out.append(c_array("std::uint16_t", "kPropertyValues", prop_values))
    out.append(c_array("char32_t", "kDecompositionCodePoints", decomp_cps))
    out.append(c_array("std::uint16_t", "kDecompositionInfos", decomp_infos))
    out.append(c_array("char32_t", "kDecompositionPool", decomp_pool))
    out.append(c_array("std::uint64_t", "kCompositionPairs", comp_pairs))
    out.append(c_array("char32_t", "kCompositionValues", comp_values))
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append('const char kUnicodeVersion[] = "%s";' % ucd_version)
    out.append("")
    out.append("const Tables& GetTables() noexcept {")
    out.append("  static constexpr Tables kTables{")
    out.append("      kIdnaStarts, kIdnaInfos, kIdnaPool, kPropertyStarts, kPropertyValues,")
    out.append("      kDecompositionCodePoints, kDecompositionInfos, kDecompositionPool,")
    out.append("      kCompositionPairs, kCompositionValues};")
    out.append("  return kTables;")
    out.append("}")
    out.append("")
    out.append("}  // namespace url::unicode")
    out.append("")
    text = "\n".join(out)
    # Write only on change so that a reconfigure does not rebuild the library.
    try:
        with open(output, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
