#pragma once

#include <cstdint>

// The chunked trace file ("*.hitchtrace").
//
// All integers are little-endian. A file is a file header followed by chunks:
//
//   file header, 16 bytes:
//     u32 magic    kFileMagic (the bytes "HTRC")
//     u16 major    kFormatMajor; a reader refuses any other major version
//     u16 minor    kFormatMinor; newer minors only add chunk tags
//     u64 reserved 0
//
//   chunk, at an offset that is a multiple of 8:
//     u32 tag      what the payload holds (tags below)
//     u16 kind     kChunkKindHeader for header chunks, kChunkKindRegular otherwise
//     u16 version  payload version of that tag, 1 for every tag below
//     u64 size     payload bytes (the size the tool reports for the chunk)
//     payload      size bytes
//     padding      zero bytes up to the next multiple of 8
//
// A writer appends chunks only, so symbols, logs and tool data can be added
// to a saved file later. A reader trusts nothing: every size is checked
// against the file's end and a chunk that runs past it makes the file invalid.
//
// "Property list" payloads are UTF-8 JSON texts (a dictionary unless said
// otherwise).
namespace hitchtrace::format {

inline constexpr uint32_t kFileMagic = 0x43525448;  // "HTRC"
inline constexpr uint16_t kFormatMajor = 1;
inline constexpr uint16_t kFormatMinor = 0;
inline constexpr uint64_t kFileHeaderSize = 16;
inline constexpr uint64_t kChunkHeaderSize = 16;
inline constexpr uint64_t kChunkAlignment = 8;

inline constexpr uint16_t kChunkKindRegular = 0;
inline constexpr uint16_t kChunkKindHeader = 1;

// Header chunks.
// Time snapshot at save: u64 absolute ticks, u64 continuous ns, f64 calendar
// seconds since 2001 (24 bytes).
inline constexpr uint32_t kTagTimeSnapshot = 0x900A;
// Machine description: u32 processor count (1..kMaxCpus), u32 flags (8 bytes).
inline constexpr uint32_t kTagMachine = 0x1C00;
inline constexpr uint32_t kMachineFlagKernel64 = 1;
inline constexpr uint32_t kMaxCpus = 4096;
// Timebase of the absolute clock: u32 numer, u32 denom, both non-zero;
// ticks * numer / denom = ns (8 bytes).
inline constexpr uint32_t kTagTimebase = 0x1C01;

// Regular chunks.
// Kernel-trace events of a 32-bit kernel, 32-byte records:
//   u64 timestamp (absolute ticks), u32 arg1, u32 arg2, u32 arg3,
//   u32 thread, u32 debugid, u32 cpu.
inline constexpr uint32_t kTagEvents32 = 0x1E00;
inline constexpr uint64_t kEvent32Size = 32;
// Kernel-trace events of a 64-bit kernel, 64-byte records:
//   u64 timestamp, u64 arg1..arg4, u64 thread, u32 debugid, u32 cpu, u64 reserved.
inline constexpr uint32_t kTagEvents64 = 0x1F00;
inline constexpr uint64_t kEvent64Size = 64;
// Thread map, 32-byte records: u64 thread, i32 pid, u32 reserved,
// char command[16] (NUL-padded).
inline constexpr uint32_t kTagThreadMap = 0x1D00;
inline constexpr uint64_t kThreadMapRecordSize = 32;
// Stacksnap: property list {"processes": [{"pid", "name"}...]}.
inline constexpr uint32_t kTagStacksnap = 0x9000;
inline constexpr uint32_t kTagOldSharedCache = 0x9001;
inline constexpr uint32_t kTagPlistStacksnap = 0x9002;
// Metadata: property list; "HTQMetadata_TargetPID" (number) names the target.
inline constexpr uint32_t kTagMetadata = 0x9003;
inline constexpr uint32_t kTagOldSymbols = 0x9004;
inline constexpr uint32_t kTagSharedCache = 0x9005;
// Symbols: property list {"binaries": [{"uuid", "name", "bundleIdentifier",
// "binaryVersion", "bundleVersion", "bundleShortVersion",
// "symbols": [{"address", "size", "name"}]}...]}.
inline constexpr uint32_t kTagSymbols = 0x9006;
// Process info: property list {"processes": [{"pid", "name", "mainBinaryUUID"}...]}.
inline constexpr uint32_t kTagProcessInfo = 0x9007;
// Signposts and system log: property list, an array of {"time" (absolute
// ticks), "message"}.
inline constexpr uint32_t kTagSignposts = 0x9008;
inline constexpr uint32_t kTagSysLog = 0x9009;
// Tessel property lists: property list, file name -> file text.
inline constexpr uint32_t kTagTesselPlists = 0x900B;

// Event identifiers: class in bits 24-31, subclass 16-23, code 2-15,
// function qualifier 0-1.
inline constexpr uint32_t kFuncStart = 1;
inline constexpr uint32_t kFuncEnd = 2;
inline constexpr uint32_t kFuncMask = 3;

inline constexpr uint32_t eventClass(uint32_t debugid) { return debugid >> 24; }
inline constexpr uint32_t eventSubclass(uint32_t debugid) { return (debugid >> 16) & 0xFF; }

}  // namespace hitchtrace::format
