#!/usr/bin/python3
"""Reads orbitd protocol-log files without any of orbitd's code.

Usage: read_protocol_log.py GENERATED_PYTHON_DIR FILE...

Each file (".lz4" files are decoded with the lz4 tool) holds frames
7E 7D 01 | body, where the body is varint length | record | Adler-32 of the
record (little-endian) with one 5D inserted after every 7E that precedes a
7D or 5D. Prints one line per file: the file name, the number of good and of
bad frames, then the records' kinds ("request:<type>", "response:<type>",
"indication:<type>", "empty"), separated by blanks. A compressed file that a
killed run left unfinished is read as far as it decodes, with a note on
standard error that it is truncated; a file that cannot be read at all gets
a note there, and the files after it are read all the same. Exits 1 if any
frame is bad or any file could not be read whole.
"""
import subprocess
import sys
import zlib

sys.path.insert(0, sys.argv[1])
import VeskLogEntry_pb2  # noqa: E402
import OrbitdProtocol_pb2  # noqa: E402

START = b"\x7e\x7d\x01"


def content_of(path):
    """The file's frames as bytes, and whether the file was read whole."""
    if path.endswith(".lz4"):
        try:
            done = subprocess.run(["lz4", "-dc", path], capture_output=True)
        except OSError as error:
            print("%s: cannot run the lz4 tool: %s" % (path, error), file=sys.stderr)
            return b"", False
        if done.returncode != 0:
            # What decoded before the end of the stream is still good.
            reason = done.stderr.decode(errors="replace").strip().splitlines()
            print("%s: truncated (%s); reading what decodes" % (path, reason[-1] if reason else "lz4 failed"),
                  file=sys.stderr)
        return done.stdout, done.returncode == 0
    try:
        with open(path, "rb") as f:
            return f.read(), True
    except OSError as error:
        print("%s: cannot read: %s" % (path, error.strerror), file=sys.stderr)
        return b"", False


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
    data, whole = content_of(path)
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
    return good, bad, kinds, whole


def main():
    failed = False
    for path in sys.argv[2:]:
        good, bad, kinds, whole = read(path)
        failed = failed or bad > 0 or not whole
        print(path, good, bad, " ".join(kinds))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
