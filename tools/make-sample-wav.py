#!/usr/bin/env python3
"""make-sample-wav.py OUT.wav: a short 16-bit stereo test signal at 44100 Hz.

Two seconds: a 220 Hz tone on the left, a 330 Hz tone on the right, both fading in,
with a full-scale burst in the last quarter second so the peaks show clipping handling.
"""
import math
import struct
import sys
import wave

RATE = 44100
SECONDS = 2.0


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-sample-wav.py OUT.wav")
    frames = int(RATE * SECONDS)
    burst = frames - RATE // 4
    data = bytearray()
    for i in range(frames):
        t = i / RATE
        level = 1.0 if i >= burst else 0.5 * min(1.0, t / 0.5)
        left = level * math.sin(2 * math.pi * 220 * t)
        right = level * math.sin(2 * math.pi * 330 * t)
        data += struct.pack("<hh", max(-32768, min(32767, round(left * 32767))),
                            max(-32768, min(32767, round(right * 32767))))
    with wave.open(sys.argv[1], "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(data))


if __name__ == "__main__":
    main()
