// Per-picture MD5 lists: every access unit of a file decoded in order, with
// the picture type the header gave, the decode result and the MD5 of the
// picture that call handed out; and the count of pictures handed out next
// to what the one-picture display delay predicts.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vc1md5 {

struct UnitRecord {
    long unit = 0;
    std::string type;  // I, P, B, BI, S (skipped P) or ? (no header)
    int result = 0;    // 0 decoded, -1 failed
    std::string md5;   // '-' when the call handed out no picture
    // Decoded pictures: bits between where the picture's data ended for the
    // decoder and where its stuffing begins (the last 1 bit of the unit, a
    // WVC1 unit's closing marker; past it for WMV3, which has none).
    // 0 when the picture used its bits exactly, negative when it read beyond.
    long bit_slack = 0;
};

struct FileRecord {
    std::string name;  // file name without folder
    std::vector<UnitRecord> units;
    long handed_out = 0;
    long predicted = 0;
    bool usable = true;  // false: unreadable, or no video stream the decoder opens
};

// Decodes the first limit access units of path (all with limit < 0). With
// png set (host builds), each handed-out picture goes to PNG+NAME_UNIT.png.
FileRecord decode_every_picture(const char* path, long limit, const char* png);

// Per file: how many decoded pictures used their bits exactly, and the
// first ones that did not.
void write_bit_report(const FileRecord& r, FILE* out);

// The list format: "file NAME", then "UNIT TYPE RESULT MD5" lines, then
// "count NAME units N handed-out H predicted P".
void write_file_record(const FileRecord& r, FILE* out);

// Reads a list; false when it cannot be read.
bool read_picture_list(const char* path, std::vector<FileRecord>* out);

// Compares a decoded file with its expected record, printing every
// difference; with prefix >= 0 only the first prefix units and no count.
// The handed-out count must also match the prediction. True when equal.
bool compare_file_record(const FileRecord& want, const FileRecord& got, long prefix);

}  // namespace vc1md5
