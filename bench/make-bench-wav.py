#!/usr/bin/env python3
"""make-bench-wav.py OUT.wav SECONDS: a music-like 16-bit stereo file at 44100 Hz.

A 20-second phrase is built once and repeated to the requested length: a bass line,
chords with a slow tremolo, noise hits with a fast decay (drums), a stretch of quiet,
a full-scale burst and a second of digital silence after it (the decaying tails of
the filters and the reverb). Deterministic: the same arguments give the same bytes.
"""
import math
import random
import struct
import sys
import wave

RATE = 44100
PHRASE_SECONDS = 20


def phrase():
    rng = random.Random(20)
    n = RATE * PHRASE_SECONDS
    two_pi = 2 * math.pi
    out = bytearray()
    pack = struct.Struct("<hh").pack
    bass = [55.0, 73.42, 61.74, 82.41]
    chord = [(220.0, 277.18, 329.63), (293.66, 369.99, 440.0), (246.94, 311.13, 369.99),
             (329.63, 415.3, 493.88)]
    drum = 0.0
    noise_state = 0.0
    for i in range(n):
        t = i / RATE
        bar = int(t / 2.0) % 4
        beat_pos = t % 0.5
        if beat_pos < 1.0 / RATE:
            drum = 0.9 if int(t / 0.5) % 2 == 0 else 0.5
        drum *= 0.9995
        white = rng.uniform(-1.0, 1.0)
        noise_state = 0.7 * noise_state + 0.3 * white
        b = 0.35 * math.sin(two_pi * bass[bar] * t)
        trem = 0.6 + 0.4 * math.sin(two_pi * 0.3 * t)
        f1, f2, f3 = chord[bar]
        c_left = 0.12 * trem * (math.sin(two_pi * f1 * t) + math.sin(two_pi * f3 * t))
        c_right = 0.12 * trem * (math.sin(two_pi * f2 * t) + math.sin(two_pi * f1 * 2.001 * t))
        d = drum * noise_state
        left = b + c_left + 0.6 * d
        right = b + c_right + 0.5 * d
        if 14.0 <= t < 16.0:  # quiet passage
            left *= 0.01
            right *= 0.01
        elif 16.0 <= t < 16.25:  # full-scale burst
            left = white
            right = -white
        elif 16.25 <= t < 17.25:  # digital silence after it
            left = right = 0.0
        out += pack(max(-32768, min(32767, round(left * 32767))),
                    max(-32768, min(32767, round(right * 32767))))
    return bytes(out)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make-bench-wav.py OUT.wav SECONDS")
    seconds = float(sys.argv[2])
    frames = int(RATE * seconds)
    unit = phrase()
    data = (unit * (frames * 4 // len(unit) + 1))[:frames * 4]
    with wave.open(sys.argv[1], "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data)


if __name__ == "__main__":
    main()
