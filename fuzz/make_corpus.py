#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

The seeds follow the input layouts that reply_fuzzer.cpp, interface_fuzzer.cpp and
mbap_reply_fuzzer.cpp decode: valid
frames and replies of each form, the usual faults, and call sequences that reach the exchange
cycle, so that fuzzing starts from deep states instead of discovering them.
"""
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])


def with_crc(data):
    return bytes(data) + crc16(data)


# reply_fuzzer: flags, areaType, name, address, count, ownerId, kind, modes, length, data, reply.
CYCLIC, ONCE, FORCED_WRITE, WRITE = 0, 1, 2, 3
RELAY, OTHER_LINK, PER_STATION, BROADCAST, WELL_FORMED = 4, 8, 16, 32, 64
SIZE, EXPECTED, ZERO, ONE, PLUS_ONE, MINUS_ONE, NEGATIVE, RAW = range(8)


def reply_case(flags, area, address, count, reply, owner=0, retry=0, length_mode=SIZE,
               raw_length=0, data=b"", name=0):
    head = struct.pack(">BbBiibbBiB", flags, area, name, address, count, owner, 0,
                       retry | length_mode << 2, raw_length, len(data))
    return head + data + reply


REPLY_SEEDS = {
    # name selector 0 keeps the area's own name; station = 1 + (name & 7) = 1.
    "word_read_valid": reply_case(CYCLIC, 7, 100, 2, with_crc([1, 3, 4, 0x12, 0x34, 0x56, 0x78])),
    "word_read_built": reply_case(ONCE | WELL_FORMED, 7, 100, 2, bytes([0x12, 0x34, 0x56, 0x78])),
    "bit_read_valid": reply_case(CYCLIC, 2, 0, 1, with_crc([1, 1, 1, 0x05])),
    "cv32_read_valid": reply_case(ONCE, 11, 0, 2, with_crc([1, 3, 4, 0, 1, 0, 2])),
    "word_write_valid": reply_case(FORCED_WRITE, 7, 0, 2,
                                   with_crc([1, 0x10, 0x43, 0x38, 0, 2]),
                                   data=bytes([0x34, 0x12, 0xCD, 0xAB])),
    "coil_write_valid": reply_case(WRITE, 1, 8, 1, with_crc([1, 5, 1, 8, 0xFF, 0]),
                                   data=b"\x01"),
    "relay_read_other_link": reply_case(ONCE | RELAY | OTHER_LINK | WELL_FORMED, 7, 100, 10,
                                        bytes(range(20)), owner=3),
    "relay_write": reply_case(FORCED_WRITE | RELAY, 0, 0, 1, with_crc([1, 5, 0, 0, 0, 0]),
                              data=b"\x01"),
    "broadcast_write": reply_case(FORCED_WRITE | BROADCAST, 7, 0, 1, b"", length_mode=ZERO,
                                  data=bytes([0x34, 0x12])),
    "exception_reply": reply_case(CYCLIC, 7, 0, 4, with_crc([1, 0x83, 2]), owner=5, retry=2),
    "truncated_reply": reply_case(CYCLIC, 7, 0, 4, with_crc([1, 3, 8, 0, 1, 0, 2])[:6]),
    "corrupt_crc": reply_case(CYCLIC, 8, 0, 1, bytes([1, 3, 2, 0, 7, 0xAA, 0xBB]), owner=12),
    "dropped_reply": reply_case(ONCE, 9, 0, 1, b"", length_mode=ZERO, retry=1),
    "per_station_read": reply_case(CYCLIC | PER_STATION | WELL_FORMED, 7, 10, 3,
                                   bytes([0, 1, 0, 2, 0, 3])),
    "per_station_bits": reply_case(ONCE | PER_STATION | WELL_FORMED, 4, 4088, 2, b"\xA5\x5A"),
    "stated_length_beyond": reply_case(CYCLIC | WELL_FORMED, 7, 7998, 4, bytes(8),
                                       length_mode=PLUS_ONE),
    "stated_length_negative": reply_case(CYCLIC, 7, 0, 1, b"\x01", length_mode=RAW,
                                         raw_length=-2147483648),
}


# interface_fuzzer: opcodes and the argument encoding of FuzzInput.
(SETTING, ATTACH, ADD_READ, ADD_WRITE, ADD_ONCE, REBUILD, NEXT_FRAME, REPLY, GET, SET, ADDRESS,
 CALLBACK, FLASH, EXCHANGE) = range(14)
(BLOCK_SIZE, DEFAULT_STATION, RETRY_LIMIT, PER_VAR_STATION, RELAY_MODE, LINK_ID, LINK_MODE,
 CYCLE_DONE, RETRY_COUNT, FRAMES_EXPECTED, FRAMES_ANSWERED) = range(11)


def i32(value):  # FuzzInput::Int, raw 32 bits
    return bytes([21]) + struct.pack(">i", value)


def small(value, lo):  # FuzzInput::Small(lo, hi)
    return bytes([value - lo])


def number_text(value):  # FuzzInput::Text, a number below 8600
    return bytes([1, value >> 8, value & 0xFF])


def own_name():  # FuzzInput::AreaName, the area's own name
    return b"\x00"


def var(area, text, count, station=1, owner=1, item=0, kind=0, data=b""):
    return (small(owner, -1) + small(item, -1) + small(kind, -1) + b"\x00" + small(1, 0) +
            b"\x01" + small(area, -1) + own_name() + number_text(text) + i32(0) +
            small(station, 0) + i32(count) + i32(0) + i32(0) + bytes([len(data)]) + data)


def setting(field, value):
    return bytes([SETTING, field]) + i32(value)


def exchange(payload=b"\x00\x01\x00\x02\x00\x03\x00\x04"):
    return bytes([EXCHANGE, len(payload)]) + payload + b"\x03\x01"  # stated length = size


def once(area, text, count, **kwargs):
    return bytes([ADD_ONCE]) + var(area, text, count, **kwargs) + small(0, -1) + b"\x01"


def get(area, text, count, station=1):
    return (bytes([GET, 1]) + small(area, 0) + number_text(text) + small(station, 0) + b"\x00" +
            i32(count) + b"\x01\x01")


def set_data(area, text, count, data, station=1):
    return (bytes([SET, 1]) + small(area, -1) + own_name() + number_text(text) +
            small(station, 0) + bytes([len(data)]) + data + i32(count) + small(1, -1) +
            small(0, -1) + b"\x0F")


def rebuild(*defs):
    out = bytes([REBUILD, len(defs)])
    for area, station, text, count in defs:
        out += bytes([area, station]) + number_text(text) + own_name() + i32(count)
    return out + b"\x01" * len(defs) + b"\x01"


INTERFACE_SEEDS = {
    "once_read_cycle": once(7, 100, 4) + exchange() + exchange() + get(7, 100, 4),
    "rebuild_cycle": rebuild((7, 1, 0, 2), (2, 1, 3, 10), (11, 1, 200, 2)) + exchange() * 4 +
                     get(2, 3, 10) + get(11, 200, 2),
    "device_writes": setting(LINK_MODE, 2) + setting(BLOCK_SIZE, 2) +
                     set_data(7, 10, 5, bytes(range(10))) + set_data(2, 5, 3, b"\x01\x00\x01") +
                     exchange() * 5 + get(7, 10, 5),
    "per_station": setting(PER_VAR_STATION, 1) + once(7, 50, 2, station=2) + exchange() +
                   get(7, 50, 2, station=2) + set_data(2, 5, 1, b"\x01", station=3) +
                   get(2, 5, 1, station=3),
    "relay_frames": setting(RELAY_MODE, 1) + once(9, 0, 3) + setting(LINK_MODE, 2) +
                    set_data(1, 8, 2, b"\x01\x01") + exchange() * 3,
    "failures_give_up": setting(RETRY_LIMIT, 0) + once(7, 0, 1, owner=5) + once(8, 8000, 1) +
                        bytes([NEXT_FRAME, REPLY, 0, 5, 1]) +
                        bytes([NEXT_FRAME, REPLY, 3, 1, 2, 3, 5, 1]),
    "no_settings": bytes([ATTACH, 2]) + once(7, 0, 1) + get(7, 0, 1) + set_data(7, 0, 1, b"\x01\x00") +
                   rebuild((7, 1, 0, 2)) + exchange() + bytes([ATTACH, 0]) + exchange(),
    "zero_block_size": setting(BLOCK_SIZE, 0) + once(7, 0, 100) + rebuild((7, 1, 0, 100)) +
                       setting(LINK_MODE, 2) + set_data(7, 0, 100, b"") + setting(BLOCK_SIZE, -1) +
                       once(2, 0, 100) + exchange(),
    # Found by fuzzing; replayed by tests/unit/hostile_input_test.cpp.
    "regression_retry_count_at_maximum": setting(RETRY_COUNT, 2147483647) + once(7, 0, 1) +
                                         bytes([NEXT_FRAME, REPLY, 0, 5, 1]),
    "regression_frames_answered_at_maximum": once(7, 0, 1) + bytes([NEXT_FRAME]) +
                                             setting(FRAMES_ANSWERED, 2147483647) + exchange(),
    "huge_counts": get(7, 0, 2147483647) + set_data(7, 7990, 2147483647, b"\x01" * 20) +
                   get(2, 7990, 2147483647) + setting(PER_VAR_STATION, 1) + get(7, 7999, 1 << 30),
}


# mbap_reply_fuzzer: the transaction awaited, the largest piece a read brings, the stream.
def mbap(transaction, rtu):
    return struct.pack(">HHH", transaction, 0, len(rtu)) + bytes(rtu)


def mbap_stream(transaction, piece, *frames):
    return struct.pack(">HB", transaction, piece - 1) + b"".join(frames)


MBAP_SEEDS = {
    "reply": mbap_stream(7, 256, mbap(7, [1, 3, 4, 0, 100, 0, 101])),
    "stale_then_reply": mbap_stream(7, 5, mbap(6, [1, 3, 2, 0, 100]), mbap(7, [1, 3, 2, 0, 101])),
    "exception": mbap_stream(1, 256, mbap(1, [9, 0x83, 0x0B])),
    "write_echo": mbap_stream(2, 3, mbap(2, [1, 16, 0x43, 0x38, 0, 2])),
    "broken_header": mbap_stream(3, 256, b"\x00\x03\x00\x01\x00\x05\x01\x03\x02\x00\x01"),
    "cut_short": mbap_stream(4, 256, mbap(4, [1, 3, 4, 0, 100])[:-1]),
}


def write(target, seeds):
    folder = ROOT / target
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    write("reply_fuzzer", REPLY_SEEDS)
    write("interface_fuzzer", INTERFACE_SEEDS)
    write("mbap_reply_fuzzer", MBAP_SEEDS)
