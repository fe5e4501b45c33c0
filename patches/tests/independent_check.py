#!/usr/bin/env python3
"""Checks what the patch library writes with readers of its own, written from the formats'
published descriptions and Python's standard library alone: nothing here comes from the library.

  independent_check.py patches FOLDER
      For each NAME.source in FOLDER, applies NAME.ips and NAME.bps (those there are) to it and
      compares the result with NAME.target. Also checks what the writer promises beyond a correct
      result: BPS with no metadata and every CRC32 right; IPS with no record where its offset
      reads as "EOF", no run of no bytes, and a length after "EOF" exactly when the target is
      shorter than the source.
  independent_check.py digests FILE HEADER SIZE CRC32 MD5 SHA1 SHA256
      Compares the digests given with those of FILE's bytes after its first HEADER bytes.

Prints each failure and exits 1 if there is one.
"""

import hashlib
import pathlib
import sys
import zlib


class Broken(Exception):
    pass


def ips_apply(patch, source):
    """The result, and whether the patch gave a length to cut it to."""
    if patch[:5] != b"PATCH":
        raise Broken("no PATCH at the start")
    out = bytearray(source)
    pos = 5
    while True:
        if len(patch) - pos < 3:
            raise Broken(f"no EOF by byte {pos}")
        if patch[pos:pos + 3] == b"EOF":
            rest = patch[pos + 3:]
            if len(rest) == 3:
                del out[int.from_bytes(rest, "big"):]
            elif rest:
                raise Broken(f"{len(rest)} bytes after EOF")
            return out, len(rest) == 3
        offset = int.from_bytes(patch[pos:pos + 3], "big")
        size = int.from_bytes(patch[pos + 3:pos + 5], "big")
        pos += 5
        if size == 0:
            count = int.from_bytes(patch[pos:pos + 2], "big")
            if count == 0:
                raise Broken(f"a run of no bytes at {offset:#x}")
            data = patch[pos + 2:pos + 3] * count
            pos += 3
        else:
            data = patch[pos:pos + size]
            pos += size
        if size and len(data) != size:
            raise Broken(f"the record at {offset:#x} runs past the patch")
        if offset > len(out):
            out.extend(bytes(offset - len(out)))
        out[offset:offset + len(data)] = data


def bps_number(patch, pos, end):
    value, scale = 0, 1
    while True:
        if pos >= end:
            raise Broken("a number runs into the checksums")
        byte = patch[pos]
        pos += 1
        value += (byte & 0x7F) * scale
        if byte & 0x80:
            return value, pos
        scale <<= 7
        value += scale


def bps_apply(patch, source):
    if patch[:4] != b"BPS1" or len(patch) < 19:
        raise Broken("no BPS1 at the start, or too short")
    end = len(patch) - 12
    source_crc, target_crc, patch_crc = (int.from_bytes(patch[i:i + 4], "little")
                                         for i in (end, end + 4, end + 8))
    if zlib.crc32(patch[:-4]) != patch_crc:
        raise Broken("the patch's own CRC32 is wrong")
    source_size, pos = bps_number(patch, 4, end)
    target_size, pos = bps_number(patch, pos, end)
    metadata_size, pos = bps_number(patch, pos, end)
    if metadata_size != 0:
        raise Broken("metadata written")
    if source_size != len(source) or zlib.crc32(source) != source_crc:
        raise Broken("the source's size or CRC32 is wrong")
    out = bytearray()
    source_cursor = target_cursor = 0
    while pos < end:
        command, pos = bps_number(patch, pos, end)
        action, length = command & 3, (command >> 2) + 1
        if len(out) + length > target_size:
            raise Broken(f"an action writes past the target's size at {pos}")
        if action == 0:  # SourceRead
            if len(out) + length > len(source):
                raise Broken("SourceRead past the source")
            out += source[len(out):len(out) + length]
        elif action == 1:  # TargetRead
            if pos + length > end:
                raise Broken("TargetRead runs into the checksums")
            out += patch[pos:pos + length]
            pos += length
        else:
            move, pos = bps_number(patch, pos, end)
            delta = -(move >> 1) if move & 1 else move >> 1
            if action == 2:  # SourceCopy
                source_cursor += delta
                if source_cursor < 0 or source_cursor + length > len(source):
                    raise Broken("SourceCopy outside the source")
                out += source[source_cursor:source_cursor + length]
                source_cursor += length
            else:  # TargetCopy, which may overlap what it writes
                target_cursor += delta
                if target_cursor < 0 or target_cursor >= len(out):
                    raise Broken("TargetCopy outside what is written")
                if target_cursor + length <= len(out):
                    out += out[target_cursor:target_cursor + length]
                else:
                    for i in range(length):
                        out.append(out[target_cursor + i])
                target_cursor += length
    if len(out) != target_size or zlib.crc32(out) != target_crc:
        raise Broken("the result's size or CRC32 is not the target's")
    return out, False


def ips_records_avoid_eof_offset(patch):
    pos = 5
    while pos < len(patch) and patch[pos:pos + 3] != b"EOF":
        size = int.from_bytes(patch[pos + 3:pos + 5], "big")
        pos += 5 + (size if size else 3)
    # The loop stops at the first record whose offset spells EOF: it must be the real end.
    return len(patch) - pos in (3, 6)


def check_patches(folder):
    failures, applied = [], 0
    for source_path in sorted(folder.glob("*.source")):
        name = source_path.stem
        source = source_path.read_bytes()
        target = (folder / f"{name}.target").read_bytes()
        for suffix, apply in ((".ips", ips_apply), (".bps", bps_apply)):
            patch_path = folder / f"{name}{suffix}"
            if not patch_path.exists():
                continue
            patch = patch_path.read_bytes()
            try:
                result, cut = apply(patch, source)
                if result != target:
                    raise Broken("the result is not the target")
                if suffix == ".ips" and not ips_records_avoid_eof_offset(patch):
                    raise Broken("a record starts where its offset reads as EOF")
                if suffix == ".ips" and cut != (len(target) < len(source)):
                    raise Broken("a length after EOF for a target not shorter, or none for one")
                applied += 1
            except (Broken, IndexError) as error:
                failures.append(f"{patch_path.name}: {error}")
    if applied == 0:
        failures.append("no patch found")
    for failure in failures:
        print(failure)
    print(f"{applied} patches applied, {len(failures)} failed")
    return not failures


def check_digests(path, header, size, crc, md5, sha1, sha256):
    data = pathlib.Path(path).read_bytes()[int(header):]
    found = (str(len(data)), f"{zlib.crc32(data):08x}", hashlib.md5(data).hexdigest(),
             hashlib.sha1(data).hexdigest(), hashlib.sha256(data).hexdigest())
    given = (size, crc.lower(), md5, sha1, sha256)
    for what, mine, theirs in zip(("size", "CRC32", "MD5", "SHA-1", "SHA-256"), found, given):
        if mine != theirs:
            print(f"{path} after {header} bytes: {what} is {mine}, the library says {theirs}")
            return False
    return True


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "patches":
        return 0 if check_patches(pathlib.Path(sys.argv[2])) else 1
    if len(sys.argv) == 9 and sys.argv[1] == "digests":
        return 0 if check_digests(*sys.argv[2:]) else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
