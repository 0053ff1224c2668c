#!/usr/bin/env python3
"""Generate the WMV1/WMV2 code tables of the decoder library.

    gen_wmv_tables.py [--input DIR] [--extra FILE] [--output-dir DIR] [--check]

The six coefficient tables come from the VC-1 code-table data (--input):
WMV1 tables 0, 1, 2 are the low-motion, high-motion and mid-rate intra sets,
3, 4, 5 the matching inter sets. They are written as ready lookup tables of
(level, length, run) entries: stored run = run + 1, plus 192 for the last
code of a block; level 0 marks the escape. The maximum-level and
maximum-run lists are derived from the run/level pairs.

The tables that the VC-1 data does not hold (inter macroblock types, intra
prediction direction, motion vectors, IntraX8 code lists) are read from the
optional --extra file; without it they are written as absent, and pictures
that need them fail to decode. The extra file holds several tables in the
row format of the VC-1 data, each introduced by a line `TABLE <name>`:

    # comment lines start with '#'
    TABLE inter_mb_wmv1
    <index> <codeword> <symbol>
    ...

Names and rows:
    inter_mb_wmv1, inter_mb_wmv2_0..2   <index> <codeword> <symbol 0..127>
    intra_pred_dir                       <index> <codeword> <symbol 0..3>
    mv_0, mv_1                           <index> <codeword> <x 0..63> <y 0..63>,
                                         the last row <index> <codeword> ESC ESC
    x8_ac_q<Q>_m<M>_<K>                  <index> <codeword> <symbol 0..76>
                                         Q 0: quant < 13, 1: quant >= 13;
                                         M 0: AC modes 0-1, 1: modes 2-3; K 0..7
    x8_dc_q<Q>_<K>                       <index> <codeword> <symbol 0..33>, K 0..7
    x8_orient_q1_<K> (K 0..1), x8_orient_q0_<K> (K 0..3)
                                         <index> <codeword> <symbol 0..11>

The header is the same whatever the data; only the .cpp differs. With
--check nothing is written: exit 0 when the files on disk equal the output,
1 when stale, 77 (skipped) when the data folder is missing. Standard library
only.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_vlc_tables as vc1gen  # noqa: E402  (shares the lookup-table builder and the command)

ROOT = os.path.dirname(HERE)
DEFAULT_OUTPUT = os.path.join(ROOT, 'VideoCodec', 'LvVC1DecLib', 'src', 'wmv')
BASENAME = 'wmv_code_tables_generated'

RL_SETS = ['low_motion_intra', 'high_motion_intra', 'mid_rate_intra',
           'low_motion_inter', 'high_motion_inter', 'mid_rate_inter']
RL_BITS, RL_DEPTH = 9, 2
MAX_LIST = 65

# name -> (symbol count or None for mv, index bits, depth)
INTER_MB = ['inter_mb_wmv1', 'inter_mb_wmv2_0', 'inter_mb_wmv2_1', 'inter_mb_wmv2_2']
X8_AC = ['x8_ac_q%d_m%d_%d' % (q, m, k) for q in range(2) for m in range(2) for k in range(8)]
X8_DC = ['x8_dc_q%d_%d' % (q, k) for q in range(2) for k in range(8)]
X8_ORIENT = ['x8_orient_q1_%d' % k for k in range(2)] + ['x8_orient_q0_%d' % k for k in range(4)]
EXTRA = {}
for n in INTER_MB:
    EXTRA[n] = (128, 9, 3)
EXTRA['intra_pred_dir'] = (4, 3, 1)
EXTRA['mv_0'] = (None, 9, 2)
EXTRA['mv_1'] = (None, 9, 2)
for n in X8_AC:
    EXTRA[n] = (77, 9, 3)
for n in X8_DC:
    EXTRA[n] = (34, 9, 3)
for n in X8_ORIENT:
    EXTRA[n] = (12, 7, 2)


class DataError(vc1gen.DataError):
    pass


def check_code(path, name, i, word):
    if not word or set(word) - {'0', '1'} or len(word) > 32:
        raise DataError('%s: table %s row %d: bad codeword' % (path, name, i))


def parse_extra(path):
    """Tables of the extra file: name -> list of rows (token lists)."""
    tables, current = {}, None
    with open(path, encoding='ascii') as f:
        for lineno, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            tok = line.split()
            if tok[0] == 'TABLE':
                if len(tok) != 2 or tok[1] not in EXTRA:
                    raise DataError('%s:%d: unknown table %s' % (path, lineno, ' '.join(tok[1:])))
                if tok[1] in tables:
                    raise DataError('%s:%d: table %s given twice' % (path, lineno, tok[1]))
                current = tok[1]
                tables[current] = []
                continue
            if current is None:
                raise DataError('%s:%d: row before the first TABLE line' % (path, lineno))
            tables[current].append(tok)
    out = {}
    for name, rows in tables.items():
        count, bits, depth = EXTRA[name]
        if not rows:
            raise DataError('%s: table %s has no rows' % (path, name))
        codes, xy = [], []
        for i, r in enumerate(rows):
            if r[0] != str(i):
                raise DataError('%s: table %s: rows must be numbered 0, 1, ...' % (path, name))
            if count is None:
                if len(r) != 4:
                    raise DataError('%s: table %s row %d: expected 4 fields' % (path, name, i))
                check_code(path, name, i, r[1])
                if r[2:] == ['ESC', 'ESC']:
                    if i != len(rows) - 1:
                        raise DataError('%s: table %s: escape before the last row' % (path, name))
                    xy.append((0, 0))
                else:
                    x, y = int(r[2]), int(r[3])
                    if not (0 <= x < 64 and 0 <= y < 64):
                        raise DataError('%s: table %s row %d: vector out of 0..63' % (path, name, i))
                    xy.append((x, y))
                codes.append((r[1], i))
            else:
                if len(r) != 3:
                    raise DataError('%s: table %s row %d: expected 3 fields' % (path, name, i))
                check_code(path, name, i, r[1])
                sym = int(r[2])
                if not 0 <= sym < count:
                    raise DataError('%s: table %s row %d: symbol out of range' % (path, name, i))
                codes.append((r[1], sym))
        if count is None and rows[-1][2:] != ['ESC', 'ESC']:
            raise DataError('%s: table %s: the last row must be the escape' % (path, name))
        try:
            entries = vc1gen.build_table(bits, codes)
        except vc1gen.DataError as e:
            raise DataError('%s: table %s: %s' % (path, name, e))
        d = vc1gen.table_depth(entries, bits)
        if d > depth:
            raise DataError('%s: table %s needs %d lookup levels, the lookup takes %d' % (path, name, d, depth))
        out[name] = dict(codes=codes, xy=xy, entries=entries)
    return out


def rl_table(input_dir, s):
    path = os.path.join(input_dir, 'ac_%s.txt' % s)
    try:
        _, codes, extra = vc1gen.parse_code_table(path, 'ac')
        entries = vc1gen.build_table(RL_BITS, codes)
    except vc1gen.DataError as e:
        raise DataError(str(e))
    if vc1gen.table_depth(entries, RL_BITS) > RL_DEPTH:
        raise DataError('%s: needs more than %d lookup levels' % (path, RL_DEPTH))
    escape = len(codes) - 1
    max_level = [[0] * MAX_LIST for _ in range(2)]
    max_run = [[0] * MAX_LIST for _ in range(2)]
    for i, (run, level, last) in enumerate(extra):
        if i == escape:
            continue
        if run + 1 >= 64 or level >= 32768:
            raise DataError('%s: run or level too large for the entry format' % path)
        max_level[last][run] = max(max_level[last][run], level)
        if level < MAX_LIST:
            max_run[last][level] = max(max_run[last][level], run)
    rl = []
    for sym, n in entries:
        if n <= 0:  # sub-table pointer or hole
            rl.append((sym if n < 0 else 0, n, 0))
        elif sym == escape:
            rl.append((0, n, 0))
        else:
            run, level, last = extra[sym]
            rl.append((level, n, run + 1 + (192 if last else 0)))
    return dict(stem=s, entries=rl, count=len(codes), max_level=max_level, max_run=max_run)


def c_list(values, per_line, indent='    '):
    return vc1gen.c_list(values, per_line, indent)


HEADER = '''// Generated by tools/gen_wmv_tables.py. Do not edit; rerun the generator.
// The declarations do not depend on the data: only the .cpp does.
#pragma once

#include <cstdint>

#include "bitstream/vlc_table.h"

enum {
    WMV_RL_VLC_BITS = %(rl_bits)d,
    WMV_RL_VLC_DEPTH = %(rl_depth)d,
    WMV_INTER_MB_VLC_BITS = 9,
    WMV_INTER_MB_VLC_DEPTH = 3,
    WMV_INTRA_DIR_VLC_BITS = 3,
    WMV_INTRA_DIR_VLC_DEPTH = 1,
    WMV_MV_VLC_BITS = 9,
    WMV_MV_VLC_DEPTH = 2,
    X8_AC_VLC_BITS = 9,
    X8_AC_VLC_DEPTH = 3,
    X8_DC_VLC_BITS = 9,
    X8_DC_VLC_DEPTH = 3,
    X8_ORIENT_VLC_BITS = 7,
    X8_ORIENT_VLC_DEPTH = 2,
};

// Coefficient lookup entry. length > 0: a code of that many bits; length < 0:
// a sub-table of -length index bits at entry `level`; length 0: no code.
struct Wmv1RlEntry {
    int16_t level;  // 0: escape
    int8_t length;
    uint8_t run;    // run + 1, plus 192 for the last code of a block
};

struct Wmv1RlTable {
    int32_t count;  // codes including the escape
    const Wmv1RlEntry* vlc;
    int32_t size;
    uint8_t max_level[2][65];  // by [last][run]
    uint8_t max_run[2][65];    // by [last][level]
};

// A ready lookup table; entries is null when the data was not available.
struct WmvCodeLookup {
    const VlcEntry* entries;
    int32_t size;
};

struct WmvMvCodes {
    int32_t escape;  // symbol of the escape code (the count of vectors)
    const VlcEntry* entries;  // null when absent
    int32_t size;
    const uint8_t* x;  // 0..63 by symbol
    const uint8_t* y;
};

// A code list for the run-time table builder; count 0 when absent.
// built_size is the exact size of the lookup table it builds.
struct WmvCodeList {
    int32_t count;
    const uint32_t* codes;  // MSB-first values
    const uint8_t* lengths;
    const uint8_t* symbols;
    int32_t built_size;
};

extern const Wmv1RlTable wmv1_rl_tables[6];
extern const WmvCodeLookup wmv_inter_mb_lookup[4];  // WMV1, then WMV2 0..2
extern const WmvCodeLookup wmv_intra_dir_lookup;
extern const WmvMvCodes wmv_mv_codes[2];
extern const WmvCodeList wmv_x8_ac_lists[2][2][8];  // [quant >= 13][modes 2-3][table]
extern const WmvCodeList wmv_x8_dc_lists[2][8];      // [quant >= 13][table]
extern const WmvCodeList wmv_x8_orient_lists[6];     // 2 for quant >= 13, then 4 for quant < 13
// Storage the IntraX8 tables are built into at run time: the built sizes of
// all lists added up (at least 1).
extern VlcEntry wmv_x8_storage[];
extern const int32_t wmv_x8_storage_size;
// Name of the extra table file the sources were built with, "" for none.
extern const char* const wmv_extra_tables_source;
'''


def generate(input_dir, extra_path):
    rls = [rl_table(input_dir, s) for s in RL_SETS]
    extra = parse_extra(extra_path) if extra_path else {}
    h = HEADER % dict(rl_bits=RL_BITS, rl_depth=RL_DEPTH)
    c = []
    c.append('// Generated by tools/gen_wmv_tables.py. Do not edit; rerun the generator.')
    if extra_path:
        c.append('// Extra tables from %s.' % os.path.basename(extra_path))
    else:
        c.append('// No extra tables: the tables missing from the VC-1 data are absent.')
    c.append('#include "wmv/%s.h"' % BASENAME)
    c.append('')
    c.append('namespace {')
    for t in rls:
        c.append('// ac_%s.txt' % t['stem'])
        c.append('const Wmv1RlEntry rl_%s[%d] = {' % (t['stem'], len(t['entries'])))
        c.append(c_list(['{%d, %d, %d}' % e for e in t['entries']], 8))
        c.append('};')
    for name, t in sorted(extra.items()):
        c.append('// %s' % name)
        c.append('const VlcEntry vlc_%s[%d] = {' % (name, len(t['entries'])))
        c.append(c_list(['{%d, %d}' % tuple(e) for e in t['entries']], 8))
        c.append('};')
        if name.startswith('mv_'):
            c.append('const uint8_t x_%s[%d] = {' % (name, len(t['xy'])))
            c.append(c_list([str(v[0]) for v in t['xy']], 20))
            c.append('};')
            c.append('const uint8_t y_%s[%d] = {' % (name, len(t['xy'])))
            c.append(c_list([str(v[1]) for v in t['xy']], 20))
            c.append('};')
        if name.startswith('x8_'):
            c.append('const uint32_t codes_%s[%d] = {' % (name, len(t['codes'])))
            c.append(c_list(['0x%x' % int(b, 2) for b, _ in t['codes']], 10))
            c.append('};')
            c.append('const uint8_t lengths_%s[%d] = {' % (name, len(t['codes'])))
            c.append(c_list([str(len(b)) for b, _ in t['codes']], 20))
            c.append('};')
            c.append('const uint8_t symbols_%s[%d] = {' % (name, len(t['codes'])))
            c.append(c_list([str(s) for _, s in t['codes']], 20))
            c.append('};')
    c.append('}  // namespace')
    c.append('')
    c.append('const Wmv1RlTable wmv1_rl_tables[6] = {')
    for t in rls:
        lists = []
        for key in ('max_level', 'max_run'):
            lists.append('{' + ', '.join('{' + ', '.join(str(v) for v in row) + '}' for row in t[key]) + '}')
        c.append('    {%d, rl_%s, %d,' % (t['count'], t['stem'], len(t['entries'])))
        c.append('     %s,' % lists[0])
        c.append('     %s},' % lists[1])
    c.append('};')
    c.append('')

    def lookup(name):
        return '{vlc_%s, %d}' % (name, len(extra[name]['entries'])) if name in extra else '{nullptr, 0}'

    c.append('const WmvCodeLookup wmv_inter_mb_lookup[4] = {%s};' % ', '.join(lookup(n) for n in INTER_MB))
    c.append('const WmvCodeLookup wmv_intra_dir_lookup = %s;' % lookup('intra_pred_dir'))
    mvs = []
    for n in ('mv_0', 'mv_1'):
        if n in extra:
            t = extra[n]
            mvs.append('{%d, vlc_%s, %d, x_%s, y_%s}' % (len(t['codes']) - 1, n, len(t['entries']), n, n))
        else:
            mvs.append('{0, nullptr, 0, nullptr, nullptr}')
    c.append('const WmvMvCodes wmv_mv_codes[2] = {%s};' % ', '.join(mvs))

    def code_list(name):
        if name not in extra:
            return '{0, nullptr, nullptr, nullptr, 0}'
        t = extra[name]
        return '{%d, codes_%s, lengths_%s, symbols_%s, %d}' % (len(t['codes']), name, name, name, len(t['entries']))

    c.append('const WmvCodeList wmv_x8_ac_lists[2][2][8] = {')
    for q in range(2):
        c.append('    {')
        for m in range(2):
            c.append('        {%s},' % ', '.join(code_list('x8_ac_q%d_m%d_%d' % (q, m, k)) for k in range(8)))
        c.append('    },')
    c.append('};')
    c.append('const WmvCodeList wmv_x8_dc_lists[2][8] = {')
    for q in range(2):
        c.append('    {%s},' % ', '.join(code_list('x8_dc_q%d_%d' % (q, k)) for k in range(8)))
    c.append('};')
    c.append('const WmvCodeList wmv_x8_orient_lists[6] = {%s};' % ', '.join(code_list(n) for n in X8_ORIENT))
    total = sum(len(extra[n]['entries']) for n in X8_AC + X8_DC + X8_ORIENT if n in extra)
    c.append('VlcEntry wmv_x8_storage[%d];' % max(total, 1))
    c.append('const int32_t wmv_x8_storage_size = %d;' % max(total, 1))
    src = os.path.basename(extra_path) if extra_path else ''
    c.append('const char* const wmv_extra_tables_source = "%s";' % src.replace('\\', '\\\\').replace('"', '\\"'))
    c.append('')
    return {BASENAME + '.h': h, BASENAME + '.cpp': '\n'.join(c) + '\n'}


def main():
    ap = vc1gen.argument_parser(__doc__, DEFAULT_OUTPUT)
    ap.add_argument('--extra', default='', help='file with the tables the VC-1 data does not hold')
    args = ap.parse_args()
    return vc1gen.run(args, lambda: generate(args.input, args.extra), 'gen_wmv_tables.py', 'WMV code tables')


if __name__ == '__main__':
    sys.exit(main())
