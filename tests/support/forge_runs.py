"""Writes two run files made from a good one into a folder, for the tests
of --verify: damaged.run (one bit of a step flipped, the CRC left as it
was) and raised.run (the recorded score raised by one and the CRC written
anew, as a careful forger would).

Usage: forge_runs.py <good run file> <folder>"""
import struct
import sys
import zlib

data = bytearray(open(sys.argv[1], "rb").read())
damaged = bytearray(data)
damaged[100] ^= 0x01
open(sys.argv[2] + "/damaged.run", "wb").write(damaged)
raised = bytearray(data)
raised[-12:-4] = struct.pack("<q", struct.unpack("<q", bytes(raised[-12:-4]))[0] + 1)
raised[-4:] = struct.pack("<I", zlib.crc32(bytes(raised[:-4])) & 0xFFFFFFFF)
open(sys.argv[2] + "/raised.run", "wb").write(raised)
