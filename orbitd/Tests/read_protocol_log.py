#!/usr/bin/python3
"""Reads orbitd protocol-log files without any of orbitd's code.

Usage: read_protocol_log.py GENERATED_PYTHON_DIR FILE...

Each file (".lz4" files are decoded with the lz4 tool) holds frames
7E 7D 01 | body, where the body is varint length | record | Adler-32 of the
record (little-endian) with one 5D inserted after every 7E that precedes a
7D or 5D. Prints one line per file: the file name, the number of good and of
bad frames, then the records' kinds ("request:<type>", "response:<type>",
"indication:<type>", "empty"), separated by blanks. Exits 1 if any frame is
bad.
"""
import subprocess
import sys
import zlib

sys.path.insert(0, sys.argv[1])
import VeskLogEntry_pb2  # noqa: E402
import OrbitdProtocol_pb2  # noqa: E402

START = b"\x7e\x7d\x01"


def content_of(path):
    if path.endswith(".lz4"):
        return subprocess.run(["lz4", "-dc", path], check=True, capture_output=True).stdout
    with open(path, "rb") as f:
        return f.read()


def unstuff(body):
    out = bytearray()
    i = 0
    while i < len(body):
        out.append(body[i])
        if body[i] == 0x7E and i + 1 < len(body) and body[i + 1] == 0x5D:
            i += 1
        i += 1
    return bytes(out)


def varint(data):
    value, shift = 0, 0
    for i, byte in enumerate(data[:10]):
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, i + 1
    raise ValueError("bad varint")


def kind(entry):
    inner = entry.private_data_capture.orbitd_log_entry
    if inner.HasField("request"):
        return "request:" + OrbitdProtocol_pb2.Request.Type.Name(inner.request.type)
    if inner.HasField("response"):
        return "response:" + OrbitdProtocol_pb2.Request.Type.Name(inner.response.request_type)
    if inner.HasField("indication"):
        return "indication:" + OrbitdProtocol_pb2.Indication.Type.Name(inner.indication.type)
    return "empty"


def read(path):
    data = content_of(path)
    good, bad, kinds = 0, 0, []
    if not data.startswith(START[:2]) and data:
        bad += 1
    for chunk in data.split(b"\x7e\x7d")[1:]:
        try:
            if not chunk.startswith(b"\x01"):
                raise ValueError("no start byte")
            body = unstuff(chunk[1:])
            length, used = varint(body)
            record = body[used:used + length]
            checksum = body[used + length:]
            if len(record) != length or len(checksum) != 4:
                raise ValueError("bad length")
            if int.from_bytes(checksum, "little") != zlib.adler32(record):
                raise ValueError("bad checksum")
            entry = VeskLogEntry_pb2.LogEntry()
            entry.ParseFromString(record)
            kinds.append(kind(entry))
            good += 1
        except Exception as error:  # every damage counts as one bad frame
            print("bad frame in %s: %s" % (path, error), file=sys.stderr)
            bad += 1
    return good, bad, kinds


def main():
    total_bad = 0
    for path in sys.argv[2:]:
        good, bad, kinds = read(path)
        total_bad += bad
        print(path, good, bad, " ".join(kinds))
    return 1 if total_bad else 0


if __name__ == "__main__":
    sys.exit(main())
