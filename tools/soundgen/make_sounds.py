#!/usr/bin/env python3
"""Synthesises the game's sound effects and music loops into content/client/sound/.

Every sound is made here from a few instruments (a soft plucked tone, a bell, a square lead, a
bass, noise drums) with envelopes, so the files need no outside recording; the same run writes the
same samples. Files named .mp3 are encoded to MP3 with lame (Debian package "lame"), the .wav file
stays 16-bit PCM WAV. Python standard library only besides lame.

    python3 tools/soundgen/make_sounds.py [OUT_DIR]
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050


def note(name):
    """Frequency of a note such as "C4", "F#3"."""
    names = {"C": 0, "C#": 1, "D": 2, "D#": 3, "E": 4, "F": 5, "F#": 6, "G": 7, "G#": 8, "A": 9, "A#": 10, "B": 11}
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2 ** ((names[pitch] + 12 * (octave + 1) - 69) / 12)


class Track:
    def __init__(self, seconds):
        self.samples = [0.0] * int(seconds * RATE)

    def add(self, start, sound):
        at = int(start * RATE)
        for i, value in enumerate(sound):
            j = at + i
            if j >= len(self.samples):
                break
            self.samples[j] += value

    def add_looped(self, start, sound):
        """Adds wrapping around the end, so that a loop's tails sound at its start."""
        at = int(start * RATE)
        n = len(self.samples)
        for i, value in enumerate(sound):
            self.samples[(at + i) % n] += value


def envelope(i, count, attack, release):
    t = i / RATE
    left = (count - i) / RATE
    level = 1.0
    if t < attack:
        level = t / attack
    if left < release:
        level = min(level, left / release)
    return level


def pluck(freq, seconds, volume=0.3, decay=6.0):
    """A soft plucked tone: a few harmonics dying away."""
    count = int(seconds * RATE)
    out = []
    for i in range(count):
        t = i / RATE
        value = math.sin(2 * math.pi * freq * t) + 0.35 * math.sin(4 * math.pi * freq * t) + 0.12 * math.sin(6 * math.pi * freq * t)
        out.append(volume * value * math.exp(-decay * t) * envelope(i, count, 0.004, 0.03))
    return out


def bell(freq, seconds, volume=0.3):
    """A bell: inharmonic partials with a long ring."""
    count = int(seconds * RATE)
    partials = [(1.0, 1.0, 3.0), (2.76, 0.45, 5.0), (5.4, 0.25, 8.0), (8.93, 0.12, 12.0)]
    out = []
    for i in range(count):
        t = i / RATE
        value = sum(a * math.sin(2 * math.pi * freq * r * t) * math.exp(-d * t) for r, a, d in partials)
        out.append(volume * value * envelope(i, count, 0.002, 0.05))
    return out


def lead(freq, seconds, volume=0.12):
    """A square-ish lead with a little vibrato."""
    count = int(seconds * RATE)
    out = []
    phase = 0.0
    for i in range(count):
        t = i / RATE
        f = freq * (1 + 0.004 * math.sin(2 * math.pi * 5.5 * t)) if t > 0.12 else freq
        phase += f / RATE
        x = phase % 1.0
        value = sum(math.sin(2 * math.pi * k * x) / k for k in (1, 3, 5, 7))
        out.append(volume * value * envelope(i, count, 0.01, 0.06) * (0.75 + 0.25 * math.exp(-3 * t)))
    return out


def bass(freq, seconds, volume=0.22):
    count = int(seconds * RATE)
    out = []
    for i in range(count):
        t = i / RATE
        value = math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t)
        out.append(volume * value * envelope(i, count, 0.005, 0.05) * math.exp(-1.5 * t))
    return out


def kick(volume=0.5):
    count = int(0.25 * RATE)
    out = []
    phase = 0.0
    for i in range(count):
        t = i / RATE
        phase += (50 + 110 * math.exp(-25 * t)) / RATE
        out.append(volume * math.sin(2 * math.pi * phase) * math.exp(-12 * t))
    return out


def noise(seconds, volume, decay, seed):
    rng = random.Random(seed)
    count = int(seconds * RATE)
    out = []
    last = 0.0
    for i in range(count):
        t = i / RATE
        white = rng.uniform(-1, 1)
        high = white - last  # a first difference: brighter, like a hat or a snare's wires
        last = white
        out.append(volume * high * math.exp(-decay * t))
    return out


def sweep(start, end, seconds, volume=0.3):
    count = int(seconds * RATE)
    out = []
    phase = 0.0
    for i in range(count):
        t = i / count
        phase += (start + (end - start) * t) / RATE
        out.append(volume * math.sin(2 * math.pi * phase) * envelope(i, count, 0.003, 0.04))
    return out


def effects():
    """The short sounds: name -> samples."""
    made = {}
    click = Track(0.08)
    click.add(0, pluck(1400, 0.06, 0.35, 60))
    click.add(0, noise(0.012, 0.2, 300, 1))
    made["click.mp3"] = click
    hit = Track(0.3)
    hit.add(0, kick(0.6))
    hit.add(0, noise(0.15, 0.25, 30, 2))
    hit.add(0.0, pluck(180, 0.25, 0.25, 12))
    made["hit.mp3"] = hit
    coin = Track(0.35)
    coin.add(0, bell(note("B5"), 0.08, 0.22))
    coin.add(0.07, bell(note("E6"), 0.28, 0.25))
    made["coin.wav"] = coin
    drop = Track(0.3)
    drop.add(0, sweep(900, 250, 0.22, 0.3))
    drop.add(0.18, pluck(200, 0.1, 0.2, 30))
    made["drop.mp3"] = drop
    start = Track(0.9)
    for k, n in enumerate(["C5", "E5", "G5"]):
        start.add(0.12 * k, pluck(note(n), 0.3, 0.25, 8))
    start.add(0.36, bell(note("C6"), 0.5, 0.22))
    made["start.mp3"] = start
    levelup = Track(1.4)
    for k, n in enumerate(["C5", "E5", "G5", "C6", "E6"]):
        levelup.add(0.09 * k, bell(note(n), 0.6, 0.16))
    levelup.add(0.45, lead(note("G5"), 0.15, 0.08))
    levelup.add(0.6, lead(note("C6"), 0.7, 0.09))
    made["levelup.mp3"] = levelup
    right = Track(0.6)
    right.add(0, bell(note("E5"), 0.3, 0.22))
    right.add(0.1, bell(note("A5"), 0.45, 0.25))
    made["user_correct.mp3"] = right
    wrong = Track(0.6)
    wrong.add(0, lead(note("D#3"), 0.2, 0.12))
    wrong.add(0.18, lead(note("C3"), 0.38, 0.12))
    wrong.add(0, noise(0.08, 0.12, 40, 3))
    made["user_wrong.mp3"] = wrong
    win = Track(3.2)
    for k, n in enumerate(["C5", "E5", "G5", "C6"]):
        win.add(0.14 * k, lead(note(n), 0.16, 0.1))
        win.add(0.14 * k, pluck(note(n), 0.3, 0.15, 6))
    for n in ["C5", "E5", "G5", "C6"]:
        win.add(0.6, bell(note(n), 2.4, 0.09))
    win.add(0.6, bass(note("C3"), 1.8, 0.25))
    win.add(0.6, kick(0.4))
    win.add(0.6, noise(0.6, 0.12, 5, 4))
    made["report_win.mp3"] = win
    lose = Track(3.0)
    for k, n in enumerate(["G4", "F#4", "F4", "E4"]):
        lose.add(0.35 * k, lead(note(n), 0.4 if k < 3 else 1.4, 0.09))
    lose.add(1.05, bass(note("C3"), 1.8, 0.2))
    made["report_lose.mp3"] = lose
    return made


def loop(chords, melody, beat, bars, drums=True, seed=7):
    """A music loop: `chords` one per bar (root note names), `melody` (note name or None per
    eighth), `beat` seconds per beat, four beats per bar."""
    seconds = bars * 4 * beat
    track = Track(seconds)
    for bar in range(bars):
        root = chords[bar % len(chords)]
        base = note(root)
        t0 = bar * 4 * beat
        major = not root.endswith("m")
        for k in range(4):
            track.add_looped(t0 + k * beat, bass(base / 4 if k % 2 == 0 else base / 4 * 1.5, beat * 0.9, 0.2))
        third = 2 ** ((4 if major else 3) / 12)
        for k in (0, 2):
            for ratio in (1, third, 1.5):
                track.add_looped(t0 + k * beat + 0.5 * beat, pluck(base / 2 * ratio, beat * 1.2, 0.06, 4))
        if drums:
            for k in range(4):
                track.add_looped(t0 + k * beat, kick(0.35 if k % 2 == 0 else 0.2))
                track.add_looped(t0 + (k + 0.5) * beat, noise(0.05, 0.06, 60, seed + bar * 4 + k))
            track.add_looped(t0 + beat, noise(0.18, 0.12, 18, seed + 100 + bar))
            track.add_looped(t0 + 3 * beat, noise(0.18, 0.12, 18, seed + 200 + bar))
    eighth = beat / 2
    for i, n in enumerate(melody):
        if n:
            track.add_looped(i * eighth, lead(note(n), eighth * 1.6, 0.07))
    return track


def music():
    made = {}
    # The home menu: bright and relaxed, in C major.
    made["home.mp3"] = loop(
        [n + "4" for n in ["C", "A", "F", "G"]] * 2,
        ["E5", None, "G5", "E5", "D5", None, "C5", None, "C5", None, "E5", "A5", "G5", None, None, None,
         "F5", None, "A5", "F5", "E5", None, "C5", None, "D5", None, "G5", "F5", "E5", None, "D5", None] * 2,
        0.5, 8)
    # Matchmaking: a waiting pulse, no melody to speak of.
    made["finding.mp3"] = loop(
        ["A4", "F4", "C4", "G4"],
        ["A5", None, None, "E5", None, None, "A5", None] * 2 + ["C6", None, None, "G5", None, None, "C6", None] * 2,
        0.42, 4)
    # The duel: quicker and tense, in A minor.
    made["play.mp3"] = loop(
        ["A4", "A4", "F4", "E4"] * 2,
        ["A5", "C6", "B5", "A5", "E5", None, "E5", "G5", "A5", None, "C6", "D6", "E6", None, "D6", "C6",
         "F5", "A5", "C6", "A5", "G5", None, "E5", None, "G#5", None, "B5", None, "E6", None, None, None] * 2,
        0.36, 8)
    # Practice: calm, thinking music.
    made["offline.mp3"] = loop(
        ["D4", "G4", "A4", "D4"] * 2,
        ["F#5", None, None, "A5", None, None, "D6", None, "B5", None, None, "G5", None, None, "D5", None,
         "E5", None, None, "A5", None, None, "C#6", None, "D6", None, None, None, "A5", None, None, None] * 2,
        0.55, 8, drums=False)
    return made


def write_wav(path, track):
    peak = max(1e-6, max(abs(v) for v in track.samples))
    gain = 0.85 / peak
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, v * gain)) * 32767)) for v in track.samples))


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "content", "client", "sound")
    os.makedirs(out_dir, exist_ok=True)
    sounds = effects()
    sounds.update(music())
    with tempfile.TemporaryDirectory() as scratch:
        for name, track in sorted(sounds.items()):
            target = os.path.join(out_dir, name)
            if name.endswith(".wav"):
                write_wav(target, track)
            else:
                raw = os.path.join(scratch, name + ".wav")
                write_wav(raw, track)
                # Constant bit rate, no tag: the same samples give the same file.
                subprocess.run(["lame", "--quiet", "-m", "m", "-b", "64", "--noreplaygain", "-t", raw, target],
                               check=True)
            print("soundgen: %s (%.2f s)" % (target, len(track.samples) / RATE))


if __name__ == "__main__":
    main()
