// Entry points that feed hostile bytes to the program's file readers: the
// libFuzzer targets and the replay test call the same functions.
#pragma once

#include <cstddef>
#include <cstdint>

// JPEG import and display: the sniff, the full decode, the scaled decode a
// photo slot makes, and a re-encode of what was decoded.
int fuzz_jpeg(const uint8_t* data, size_t size);

// The MP3 check of a file offered as background music.
int fuzz_mp3(const uint8_t* data, size_t size);

// Opening a database file. The first byte picks the file: 0, the bytes
// themselves; 1, a database of ours cut to a length the bytes give; 2, a
// database of ours with the bytes written over it at an offset they give.
int fuzz_database(const uint8_t* data, size_t size);
