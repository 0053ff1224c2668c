#!/usr/bin/env python3
"""Generate the VC-1 code tables of the decoder library from the plain-text
code-table data (one .txt file per table).

    gen_vlc_tables.py [--input DIR] [--output-dir DIR] [--check]

Writes vc1_code_tables_generated.h and .cpp: for every table its code list
(codes, lengths, symbols) and its ready lookup table, built the way
vlc_table_build builds it, plus the AC coding-set data (run, level, escape
deltas) and, per coding set, a one-step table of the short codes with their
sign bit. With --check nothing is written: the exit status is 0 when the
files on disk equal the output, 1 when they are stale, and 77 (skipped)
when the data folder is missing. Standard library only.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DEFAULT_INPUT = os.path.join(ROOT, '..', 'shared', 'vc1-tables')
DEFAULT_OUTPUT = os.path.join(ROOT, 'VideoCodec', 'LvVC1DecLib', 'src', 'bitstream')
BASENAME = 'vc1_code_tables_generated'
SKIP_CODE = 77

# Coding-set order of the block layer: 0 high motion intra ... 7 high rate inter.
AC_SETS = ['high_motion_intra', 'high_motion_inter', 'low_motion_intra', 'low_motion_inter',
           'mid_rate_intra', 'mid_rate_inter', 'high_rate_intra', 'high_rate_inter']
# Fixed sizes of the escape delta arrays, shared by all coding sets.
DELTA_LEVEL_SIZES = (31, 44)  # entries by run, LAST = 0 / 1
DELTA_RUN_SIZES = (57, 10)    # entries by level, LAST = 0 / 1
TT_RANGES = ['pquant_lt5', 'pquant_5to12', 'pquant_ge13']
# Index bits of the one-step AC table: codes up to one bit shorter decode with
# their sign in one lookup.
AC_FAST_BITS = 10
# Code and sign bits of the longest codes that the second step after the
# one-step table decodes; longer ones take the full lookup.
AC_LONG_BITS = 14

# Lookup parameters per family: (constant prefix, index bits, depth).
FAMILIES = {
    'ac': ('VC1_AC', 9, 3),
    'dc': ('VC1_DC', 9, 3),
    'cbpcy': ('VC1_CBPCY', 9, 2),
    'mv': ('VC1_MV', 9, 2),
    'ttmb': ('VC1_TTMB', 9, 2),
    'ttblk': ('VC1_TTBLK', 5, 1),
    'subblkpat': ('VC1_SUBBLKPAT', 6, 1),
    'imode': ('VC1_IMODE', 4, 1),
    'norm2': ('VC1_NORM2', 3, 1),
    'norm6': ('VC1_NORM6', 9, 2),
}


def table_list():
    """(file stem, family) of every code table, in generated order."""
    out = [('ac_' + s, 'ac') for s in AC_SETS]
    out += [('dc_%s' % p, 'dc') for p in ('low_motion_luma', 'low_motion_chroma',
                                          'high_motion_luma', 'high_motion_chroma')]
    out += [('cbpcy_i', 'cbpcy')] + [('cbpcy_p%d' % k, 'cbpcy') for k in range(4)]
    out += [('mvdiff_%d' % k, 'mv') for k in range(4)]
    for kind in ('ttmb', 'ttblk', 'subblkpat'):
        out += [('%s_%s' % (kind, r), kind) for r in TT_RANGES]
    out += [('bitplane_imode', 'imode'), ('bitplane_norm2', 'norm2'), ('bitplane_norm6', 'norm6')]
    return out


class DataError(Exception):
    pass


def read_rows(path):
    """Return (first comment line, rows as token lists)."""
    if not os.path.exists(path):
        raise DataError('%s: missing' % path)
    title, rows = None, []
    with open(path, encoding='ascii') as f:
        for line in f:
            line = line.rstrip('\n')
            if line.startswith('#'):
                if title is None:
                    title = line.lstrip('#').strip()
            elif line.strip():
                rows.append(line.split())
    if not rows:
        raise DataError('%s: no data rows' % path)
    return title or '', rows


def parse_code_table(path, family):
    """List of (codeword string, symbol) and, for AC tables, (run, level, last) per row."""
    title, rows = read_rows(path)
    codes, extra = [], []
    for i, r in enumerate(rows):
        if len(r) < 3 or r[0] != str(i) or not r[1] or set(r[1]) - {'0', '1'}:
            raise DataError('%s: bad row %d' % (path, i))
        if family == 'ac':
            symbol = i
            if r[2:5] == ['ESC', 'ESC', 'ESC']:
                if i != len(rows) - 1:
                    raise DataError('%s: escape before the last row' % path)
                extra.append((0, 0, 0))
            else:
                extra.append((int(r[2]), int(r[3]), int(r[4])))
        else:
            symbol = int(r[2])
        codes.append((r[1], symbol))
    return title, codes, extra


def parse_delta(path):
    _, rows = read_rows(path)
    out = {}
    for r in rows:
        if len(r) != 4 or r[0] not in ('DELTA_LEVEL', 'DELTA_RUN') or r[1] not in ('0', '1'):
            raise DataError('%s: bad row %s' % (path, ' '.join(r)))
        out.setdefault((r[0], int(r[1])), {})[int(r[2])] = int(r[3])
    return out


def build_table(index_bits, codes):
    """Lookup entries [(symbol, length)] of an MSB-first code list, the layout
    of vlc_table_build: root first, sub-tables depth first in code order."""
    work = []
    for bits, sym in codes:
        n = len(bits)
        work.append([int(bits, 2) << (32 - n), sym, n])
    long_codes = sorted((w for w in work if w[2] > index_bits), key=lambda w: w[0])
    short_codes = [w for w in work if w[2] <= index_bits]
    entries = []

    def level(bits, run):
        base = len(entries)
        entries.extend([[-1, 0] for _ in range(1 << bits)])
        i = 0
        while i < len(run):
            code, sym, n = run[i]
            if n <= bits:
                j = code >> (32 - bits)
                for k in range(1 << (bits - n)):
                    if entries[base + j + k][1] != 0:
                        raise DataError('codes collide')
                    entries[base + j + k] = [sym, n]
                i += 1
                continue
            prefix = code >> (32 - bits)
            k = i
            sub = []
            while k < len(run) and run[k][2] > bits and run[k][0] >> (32 - bits) == prefix:
                c, s, m = run[k]
                sub.append([(c << bits) & 0xFFFFFFFF, s, m - bits])
                k += 1
            sub_bits = min(max(w[2] for w in sub), bits)
            if entries[base + prefix][1] != 0:
                raise DataError('codes collide')
            entries[base + prefix][1] = -sub_bits
            entries[base + prefix][0] = level(sub_bits, sub)
            i = k
        return base

    level(index_bits, long_codes + short_codes)
    if len(entries) > 32767:
        raise DataError('table too large')
    return entries


def ac_fast_table(codes, extra):
    """[(level, run, last, length)] by the next AC_FAST_BITS bits: every code
    but the escape that fits with its sign bit; length 0 elsewhere."""
    entries = [(0, 0, 0, 0)] * (1 << AC_FAST_BITS)
    for bits, sym in codes[:-1]:
        run, level, last = extra[sym]
        n = len(bits) + 1
        if n > AC_FAST_BITS:
            continue
        if level > 127 or run > 255:
            raise DataError('run %d / level %d do not fit the one-step table' % (run, level))
        for sign in (0, 1):
            first = int(bits + str(sign), 2) << (AC_FAST_BITS - n)
            for k in range(1 << (AC_FAST_BITS - n)):
                if entries[first + k][3]:
                    raise DataError('codes collide')
                entries[first + k] = (-level if sign else level, run, last, n)
    return entries


def ac_long_tables(codes, extra):
    """The second step for the codes of AC_FAST_BITS + 1 .. AC_LONG_BITS bits
    with their sign: one table per AC_FAST_BITS prefix, indexed by the next k
    bits. Returns (start by prefix: offset << 3 | k, 0 for none; entries as
    in ac_fast_table, length counting all bits)."""
    groups = {}
    for bits, sym in codes[:-1]:
        n = len(bits) + 1
        if AC_FAST_BITS < n <= AC_LONG_BITS:
            groups.setdefault(int(bits[:AC_FAST_BITS], 2), []).append((bits, sym))
    start = [0] * (1 << AC_FAST_BITS)
    entries = []
    for prefix in sorted(groups):
        group = groups[prefix]
        k = max(len(b) + 1 for b, _ in group) - AC_FAST_BITS
        base = len(entries)
        entries.extend([(0, 0, 0, 0)] * (1 << k))
        for bits, sym in group:
            run, level, last = extra[sym]
            if level > 127 or run > 255:
                raise DataError('run %d / level %d do not fit the second-step table' % (run, level))
            for sign in (0, 1):
                rest = (bits + str(sign))[AC_FAST_BITS:]
                first = int(rest, 2) << (k - len(rest))
                for j in range(1 << (k - len(rest))):
                    if entries[base + first + j][3]:
                        raise DataError('codes collide')
                    entries[base + first + j] = (-level if sign else level, run, last, len(bits) + 1)
        start[prefix] = base << 3 | k
    if len(entries) >= 1 << 13:
        raise DataError('second-step table too large')
    return start, entries


def table_depth(entries, index_bits):
    def depth(base, bits):
        d = 1
        for sym, n in entries[base:base + (1 << bits)]:
            if n < 0:
                d = max(d, 1 + depth(sym, -n))
        return d
    return depth(0, index_bits)


def c_list(values, per_line, indent='    '):
    out = []
    for i in range(0, len(values), per_line):
        out.append(indent + ', '.join(values[i:i + per_line]) + ',')
    return '\n'.join(out)


def generate(input_dir):
    tables = []
    for stem, family in table_list():
        title, codes, extra = parse_code_table(os.path.join(input_dir, stem + '.txt'), family)
        prefix, bits, depth = FAMILIES[family]
        try:
            entries = build_table(bits, codes)
        except DataError as e:
            raise DataError('%s.txt: %s' % (stem, e))
        d = table_depth(entries, bits)
        if d > depth:
            raise DataError('%s.txt: needs %d lookup levels, the lookup takes %d' % (stem, d, depth))
        tables.append(dict(stem=stem, family=family, title=title, codes=codes, extra=extra,
                           prefix=prefix, bits=bits, depth=depth, entries=entries))
    deltas = {s: parse_delta(os.path.join(input_dir, 'ac_%s_delta.txt' % s)) for s in AC_SETS}
    # A table the generator does not know would silently be left out.
    used = {t['stem'] + '.txt' for t in tables} | {'ac_%s_delta.txt' % s for s in AC_SETS}
    unknown = sorted(f for f in os.listdir(input_dir) if f.endswith('.txt') and f not in used)
    if unknown:
        raise DataError('%s: tables the generator does not handle: %s' % (input_dir, ' '.join(unknown)))
    by_stem = {t['stem']: t for t in tables}
    long_tables = {}
    for s in AC_SETS:
        t = by_stem['ac_' + s]
        try:
            long_tables[s] = ac_long_tables(t['codes'], t['extra'])
        except DataError as e:
            raise DataError('ac_%s.txt: %s' % (s, e))
    long_entries = max(len(e) for _, e in long_tables.values())
    for s in AC_SETS:
        start, entries = long_tables[s]
        long_tables[s] = (start, entries + [(0, 0, 0, 0)] * (long_entries - len(entries)))

    h = []
    h.append('// Generated by tools/gen_vlc_tables.py from the VC-1 code-table data. Do not edit;')
    h.append('// rerun the generator instead.')
    h.append('#pragma once')
    h.append('')
    h.append('#include <cstdint>')
    h.append('')
    h.append('#include "bitstream/vlc_table.h"')
    h.append('')
    h.append('// Index bits and depth of each family\'s lookup.')
    h.append('enum {')
    for family, (prefix, bits, depth) in FAMILIES.items():
        h.append('    %s_VLC_BITS = %d,' % (prefix, bits))
        h.append('    %s_VLC_DEPTH = %d,' % (prefix, depth))
    h.append('};')
    h.append('')
    h.append('enum Vc1CodeTableId {')
    for t in tables:
        h.append('    VC1_CODE_%s,' % t['stem'].upper())
    h.append('    VC1_CODE_TABLE_COUNT')
    h.append('};')
    h.append('')
    h.append('// One code list with its lookup parameters and its ready lookup table.')
    h.append('struct Vc1CodeList {')
    h.append('    const char* name;')
    h.append('    int32_t count;')
    h.append('    const uint32_t* codes;  // MSB-first values')
    h.append('    const uint8_t* lengths;')
    h.append('    const int16_t* symbols;')
    h.append('    int32_t index_bits;')
    h.append('    int32_t max_depth;')
    h.append('    const VlcEntry* entries;')
    h.append('    int32_t size;  // entries of the lookup table')
    h.append('};')
    h.append('')
    h.append('extern const Vc1CodeList vc1_code_lists[VC1_CODE_TABLE_COUNT];')
    h.append('')
    for t in tables:
        h.append('// %s' % t['title'])
        h.append('extern const VlcEntry vc1_vlc_%s[%d];' % (t['stem'], len(t['entries'])))
    h.append('')
    h.append('// By TRANSDCTAB: 0 low-motion, 1 high-motion pair.')
    h.append('extern const VlcEntry* const vc1_dc_luma_vlc[2];')
    h.append('extern const VlcEntry* const vc1_dc_chroma_vlc[2];')
    h.append('// By CBPTAB / MVTAB.')
    h.append('extern const VlcEntry* const vc1_cbpcy_p_vlc[4];')
    h.append('extern const VlcEntry* const vc1_mv_vlc[4];')
    h.append('// By transform-table index: 0 PQUANT < 5, 1 PQUANT 5..12, 2 PQUANT >= 13.')
    h.append('extern const VlcEntry* const vc1_ttmb_vlc[3];')
    h.append('extern const VlcEntry* const vc1_ttblk_vlc[3];')
    h.append('extern const VlcEntry* const vc1_subblkpat_vlc[3];')
    h.append('// TTBLK symbol to the block-level TTMB row (transform type 0..7).')
    h.append('extern const uint8_t vc1_ttblk_to_ttmb_row[3][8];')
    h.append('')
    h.append('constexpr int32_t VC1_AC_CODING_SETS = 8;')
    h.append('constexpr int32_t VC1_DELTA_LEVEL_LAST0 = %d;  // entries by run' % DELTA_LEVEL_SIZES[0])
    h.append('constexpr int32_t VC1_DELTA_LEVEL_LAST1 = %d;' % DELTA_LEVEL_SIZES[1])
    h.append('constexpr int32_t VC1_DELTA_RUN_LAST0 = %d;  // entries by level, level 0 unused' % DELTA_RUN_SIZES[0])
    h.append('constexpr int32_t VC1_DELTA_RUN_LAST1 = %d;' % DELTA_RUN_SIZES[1])
    h.append('')
    h.append('// AC coefficient coding set: the lookup symbol is the code index; the last')
    h.append('// index is the escape. Delta entries past a set\'s own table are 0.')
    h.append('struct Vc1AcCodingSet {')
    h.append('    const VlcEntry* vlc;')
    h.append('    int32_t escape_index;')
    h.append('    int32_t first_last_index;  // first index with LAST = 1')
    h.append('    const uint8_t* run;        // by index, 0 for the escape')
    h.append('    const uint8_t* level;      // absolute level by index, 0 for the escape')
    h.append('    uint8_t delta_level_last0[VC1_DELTA_LEVEL_LAST0];')
    h.append('    uint8_t delta_level_last1[VC1_DELTA_LEVEL_LAST1];')
    h.append('    uint8_t delta_run_last0[VC1_DELTA_RUN_LAST0];')
    h.append('    uint8_t delta_run_last1[VC1_DELTA_RUN_LAST1];')
    h.append('};')
    h.append('')
    h.append('extern const Vc1AcCodingSet vc1_ac_coding_sets[VC1_AC_CODING_SETS];')
    h.append('')
    h.append('// One-step AC lookup by the next VC1_AC_FAST_BITS bits: a code with its sign')
    h.append('// bit, or length 0 for the escape, the longer codes and no code, which take')
    h.append('// the full lookup.')
    h.append('constexpr int32_t VC1_AC_FAST_BITS = %d;' % AC_FAST_BITS)
    h.append('struct Vc1AcFastEntry {')
    h.append('    int8_t level;    // signed')
    h.append('    uint8_t run;')
    h.append('    uint8_t last;')
    h.append('    uint8_t length;  // code and sign bits, 0: not decoded here')
    h.append('};')
    h.append('extern const Vc1AcFastEntry vc1_ac_fast[VC1_AC_CODING_SETS][1 << VC1_AC_FAST_BITS];')
    h.append('')
    h.append('// The second step for the codes of up to VC1_AC_LONG_BITS bits with their')
    h.append('// sign: by the first VC1_AC_FAST_BITS bits, 0 or the start of a table in')
    h.append('// vc1_ac_long (offset << 3) and the bits it is indexed by after those (1..7);')
    h.append('// its entries count all bits in their length, 0 where the full lookup')
    h.append('// decides.')
    h.append('constexpr int32_t VC1_AC_LONG_BITS = %d;' % AC_LONG_BITS)
    h.append('constexpr int32_t VC1_AC_LONG_ENTRIES = %d;' % long_entries)
    h.append('extern const uint16_t vc1_ac_long_start[VC1_AC_CODING_SETS][1 << VC1_AC_FAST_BITS];')
    h.append('extern const Vc1AcFastEntry vc1_ac_long[VC1_AC_CODING_SETS][VC1_AC_LONG_ENTRIES];')
    h.append('')

    c = []
    c.append('// Generated by tools/gen_vlc_tables.py from the VC-1 code-table data. Do not edit;')
    c.append('// rerun the generator instead.')
    c.append('#include "bitstream/%s.h"' % BASENAME)
    c.append('')
    c.append('namespace {')
    c.append('')
    for t in tables:
        s = t['stem']
        c.append('// %s.txt' % s)
        c.append('const uint32_t codes_%s[%d] = {' % (s, len(t['codes'])))
        c.append(c_list(['0x%x' % int(b, 2) for b, _ in t['codes']], 10))
        c.append('};')
        c.append('const uint8_t lengths_%s[%d] = {' % (s, len(t['codes'])))
        c.append(c_list([str(len(b)) for b, _ in t['codes']], 20))
        c.append('};')
        c.append('const int16_t symbols_%s[%d] = {' % (s, len(t['codes'])))
        c.append(c_list([str(sym) for _, sym in t['codes']], 20))
        c.append('};')
        if t['family'] == 'ac':
            c.append('const uint8_t run_%s[%d] = {' % (s, len(t['extra'])))
            c.append(c_list([str(e[0]) for e in t['extra']], 20))
            c.append('};')
            c.append('const uint8_t level_%s[%d] = {' % (s, len(t['extra'])))
            c.append(c_list([str(e[1]) for e in t['extra']], 20))
            c.append('};')
        c.append('')
    c.append('}  // namespace')
    c.append('')
    for t in tables:
        c.append('const VlcEntry vc1_vlc_%s[%d] = {' % (t['stem'], len(t['entries'])))
        c.append(c_list(['{%d, %d}' % (sym, n) for sym, n in t['entries']], 8))
        c.append('};')
        c.append('')
    c.append('const Vc1CodeList vc1_code_lists[VC1_CODE_TABLE_COUNT] = {')
    for t in tables:
        s = t['stem']
        c.append('    {"%s", %d, codes_%s, lengths_%s, symbols_%s, %s_VLC_BITS, %s_VLC_DEPTH, vc1_vlc_%s, %d},' % (
            s, len(t['codes']), s, s, s, t['prefix'], t['prefix'], s, len(t['entries'])))
    c.append('};')
    c.append('')

    def ptrs(name, stems):
        c.append('const VlcEntry* const %s[%d] = {%s};' % (name, len(stems), ', '.join('vc1_vlc_' + x for x in stems)))

    ptrs('vc1_dc_luma_vlc', ['dc_low_motion_luma', 'dc_high_motion_luma'])
    ptrs('vc1_dc_chroma_vlc', ['dc_low_motion_chroma', 'dc_high_motion_chroma'])
    ptrs('vc1_cbpcy_p_vlc', ['cbpcy_p%d' % k for k in range(4)])
    ptrs('vc1_mv_vlc', ['mvdiff_%d' % k for k in range(4)])
    ptrs('vc1_ttmb_vlc', ['ttmb_' + r for r in TT_RANGES])
    ptrs('vc1_ttblk_vlc', ['ttblk_' + r for r in TT_RANGES])
    ptrs('vc1_subblkpat_vlc', ['subblkpat_' + r for r in TT_RANGES])
    c.append('')
    rows = []
    for r in TT_RANGES:
        _, trows = read_rows(os.path.join(input_dir, 'ttblk_%s.txt' % r))
        if len(trows) != 8 or any(len(x) != 6 for x in trows):
            raise DataError('ttblk_%s.txt: expected 8 rows of 6 columns' % r)
        rows.append('{' + ', '.join(x[5] for x in trows) + '}')
    c.append('const uint8_t vc1_ttblk_to_ttmb_row[3][8] = {%s};' % ', '.join(rows))
    c.append('')
    c.append('const Vc1AcCodingSet vc1_ac_coding_sets[VC1_AC_CODING_SETS] = {')
    for s in AC_SETS:
        t = by_stem['ac_' + s]
        n = len(t['codes'])
        first_last = next(i for i, e in enumerate(t['extra'][:-1]) if e[2] == 1)
        d = deltas[s]
        arrays = []
        for key, size in ((('DELTA_LEVEL', 0), DELTA_LEVEL_SIZES[0]), (('DELTA_LEVEL', 1), DELTA_LEVEL_SIZES[1]),
                          (('DELTA_RUN', 0), DELTA_RUN_SIZES[0]), (('DELTA_RUN', 1), DELTA_RUN_SIZES[1])):
            vals = d.get(key, {})
            if vals and (min(vals) < 0 or max(vals) >= size):
                raise DataError('ac_%s_delta.txt: %s %d index out of range' % (s, key[0], key[1]))
            arrays.append('{' + ', '.join(str(vals.get(i, 0)) for i in range(size)) + '}')
        c.append('    {vc1_vlc_ac_%s, %d, %d, run_ac_%s, level_ac_%s,' % (s, n - 1, first_last, s, s))
        for a in arrays:
            c.append('     %s,' % a)
        c.append('    },')
    c.append('};')
    c.append('')
    c.append('const Vc1AcFastEntry vc1_ac_fast[VC1_AC_CODING_SETS][1 << VC1_AC_FAST_BITS] = {')
    for s in AC_SETS:
        t = by_stem['ac_' + s]
        try:
            fast = ac_fast_table(t['codes'], t['extra'])
        except DataError as e:
            raise DataError('ac_%s.txt: %s' % (s, e))
        c.append('    {')
        c.append(c_list(['{%d, %d, %d, %d}' % e for e in fast], 8, '     '))
        c.append('    },')
    c.append('};')
    c.append('')
    c.append('const uint16_t vc1_ac_long_start[VC1_AC_CODING_SETS][1 << VC1_AC_FAST_BITS] = {')
    for s in AC_SETS:
        c.append('    {')
        c.append(c_list([str(x) for x in long_tables[s][0]], 16, '     '))
        c.append('    },')
    c.append('};')
    c.append('')
    c.append('const Vc1AcFastEntry vc1_ac_long[VC1_AC_CODING_SETS][VC1_AC_LONG_ENTRIES] = {')
    for s in AC_SETS:
        c.append('    {')
        c.append(c_list(['{%d, %d, %d, %d}' % e for e in long_tables[s][1]], 8, '     '))
        c.append('    },')
    c.append('};')
    c.append('')
    return {BASENAME + '.h': '\n'.join(h) + '\n', BASENAME + '.cpp': '\n'.join(c) + '\n'}


def argument_parser(doc, default_output):
    """The options both generators take; the caller may add its own."""
    ap = argparse.ArgumentParser(description=doc.split('\n\n')[0])
    ap.add_argument('--input', default=DEFAULT_INPUT, help='folder of the VC-1 code-table .txt files')
    ap.add_argument('--output-dir', default=default_output, help='folder of the generated sources')
    ap.add_argument('--check', action='store_true', help='compare with the files on disk, write nothing')
    return ap


def run(args, generate_files, generator, what):
    """What both generators do with their options: generate_files() gives
    {name: text}; the files are written (unchanged ones left alone, so that
    builds do not redo work) or, with --check, compared with the files on
    disk. Returns the exit status."""
    if not os.path.isdir(args.input):
        if args.check:
            print('SKIP: code-table data folder %s not found; generated tables not checked' % args.input)
            return SKIP_CODE
        print('error: code-table data folder %s not found' % args.input, file=sys.stderr)
        return 1
    try:
        files = generate_files()
    except (DataError, ValueError, OSError) as e:
        print('error: %s' % e, file=sys.stderr)
        return 1
    stale = []
    for name, text in files.items():
        path = os.path.join(args.output_dir, name)
        try:
            with open(path, encoding='ascii') as f:
                current = f.read()
        except OSError:
            current = None
        if current == text:
            continue
        if args.check:
            stale.append(path)
            continue
        os.makedirs(args.output_dir, exist_ok=True)
        with open(path, 'w', encoding='ascii', newline='\n') as f:
            f.write(text)
        print('wrote %s' % path)
    if stale:
        for p in stale:
            print('STALE: %s differs from the generator output' % p)
        print('rerun tools/%s and commit the result' % generator)
        return 1
    if args.check:
        print('generated %s are up to date (%d files)' % (what, len(files)))
    return 0


def main():
    args = argument_parser(__doc__, DEFAULT_OUTPUT).parse_args()
    return run(args, lambda: generate(args.input), 'gen_vlc_tables.py', 'code tables')


if __name__ == '__main__':
    sys.exit(main())
