#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The data behind the manual's plots, made by running tarnwick-render (and so
# the plug-in module) on signals written here: each plot's numbers as a
# gnuplot data file in OUT. Signals come from fixed formulas and a fixed
# noise seed, so a run gives the same numbers on any machine.
#   data.py TARNWICK_RENDER PLUGIN OUT
import cmath
import json
import math
import random
import struct
import subprocess
import sys
import wave
from pathlib import Path

RATE = 48000


def write_wav(path, channels, rate=RATE):
    """32-bit PCM, interleaved from equal-length channel lists in ±1."""
    with wave.open(str(path), 'wb') as out:
        out.setnchannels(len(channels))
        out.setsampwidth(4)
        out.setframerate(rate)
        frames = bytearray()
        for frame in zip(*channels):
            for v in frame:
                frames += struct.pack('<i', max(-2**31, min(2**31 - 1, round(v * 2**31))))
        out.writeframes(bytes(frames))


def read_wav(path):
    """The first channel of a 32-bit PCM WAV, in ±1."""
    with wave.open(str(path), 'rb') as f:
        assert f.getsampwidth() == 4, path
        n, channels = f.getnframes(), f.getnchannels()
        values = struct.unpack(f'<{n * channels}i', f.readframes(n))
    return [v / 2**31 for v in values[::channels]]


class Render:
    def __init__(self, program, plugin, work):
        self.program, self.plugin, self.work = program, plugin, work

    def __call__(self, source, output, *options):
        """Renders source to output with the options; the JSON report."""
        command = [self.program, '--plugin', str(self.plugin), '--json', '--jobs', '1', *options,
                   str(source), str(output)]
        result = subprocess.run(command, check=True, capture_output=True, text=True)
        return json.loads(result.stdout.splitlines()[-1])


def drum_hit(seconds=0.25, rate=RATE, seed=7):
    """A kick: a sine falling from 160 to 45 Hz under a fast decay, a click
    of noise at its start; peak about -1 dBFS."""
    noise = random.Random(seed)
    out, phase = [], 0.0
    for i in range(int(seconds * rate)):
        t = i / rate
        frequency = 45 + 115 * math.exp(-t / 0.03)
        phase += 2 * math.pi * frequency / rate
        body = math.sin(phase) * math.exp(-t / 0.09)
        click = (noise.random() * 2 - 1) * math.exp(-t / 0.004) * 0.5
        out.append(0.8 * (body + click))
    return out


def drum_loop(seconds, rate=RATE, seed=11):
    """Four on the floor at 120 bpm: kick, a noisy snare on 2 and 4, hats,
    and a bass line, as a stand-in for a mix: about -14 LUFS, peaks near
    full scale."""
    noise = random.Random(seed)
    n = int(seconds * rate)
    left, right = [0.0] * n, [0.0] * n
    kick = drum_hit(rate=rate)
    beat = rate // 2
    for start in range(0, n, beat):
        for i, v in enumerate(kick):
            if start + i < n:
                left[start + i] += v * 0.7
                right[start + i] += v * 0.7
        if (start // beat) % 2 == 1:
            for i in range(int(0.18 * rate)):
                if start + i < n:
                    t = i / rate
                    v = ((noise.random() * 2 - 1) * 0.5 + 0.4 * math.sin(2 * math.pi * 190 * t)) * math.exp(-t / 0.05)
                    left[start + i] += v * 0.8
                    right[start + i] += v * 0.6
        for half in (0, beat // 2):
            for i in range(int(0.03 * rate)):
                if start + half + i < n:
                    v = (noise.random() * 2 - 1) * 0.15 * math.exp(-i / rate / 0.008)
                    left[start + half + i] += v * 0.6
                    right[start + half + i] += v
    notes = [55.0, 55.0, 65.41, 49.0]
    for i in range(n):
        t = i / rate
        f = notes[int(t / 2) % len(notes)]
        v = 0.22 * math.sin(2 * math.pi * f * t) + 0.06 * math.sin(4 * math.pi * f * t)
        left[i] += v
        right[i] += v
    return left, right


def fft(x):
    """Radix-2 FFT of a list whose length is a power of two."""
    n = len(x)
    if n == 1:
        return [complex(x[0])]
    even, odd = fft(x[0::2]), fft(x[1::2])
    twiddled = [cmath.exp(-2j * math.pi * k / n) * odd[k] for k in range(n // 2)]
    return [even[k] + twiddled[k] for k in range(n // 2)] + [even[k] - twiddled[k] for k in range(n // 2)]


def spectrum_db(samples, rate):
    """Blackman-Harris-windowed magnitude, in dB against the strongest bin."""
    n = len(samples)
    a = (0.35875, 0.48829, 0.14128, 0.01168)
    windowed = [s * (a[0] - a[1] * math.cos(2 * math.pi * i / n) + a[2] * math.cos(4 * math.pi * i / n)
                     - a[3] * math.cos(6 * math.pi * i / n)) for i, s in enumerate(samples)]
    magnitude = [abs(c) for c in fft(windowed)[:n // 2]]
    top = max(magnitude)
    return [(k * rate / n, 20 * math.log10(max(m / top, 1e-12))) for k, m in enumerate(magnitude)]


def write_table(path, header, rows):
    with open(path, 'w', encoding='utf-8') as out:
        out.write(f'# {header}\n')
        for row in rows:
            out.write(' '.join(f'{v:.6g}' if isinstance(v, float) else str(v) for v in row) + '\n')


def transfer_curves(render, work, out):
    """Input level against output level, a slow ramp from -1 to +1 through
    the plug-in at Clip Amount -6 dB, for each Softness."""
    frames = 4001
    ramp = [-1 + 2 * i / (frames - 1) for i in range(frames)]
    write_wav(work / 'ramp.wav', [ramp, ramp])
    columns = [ramp]
    for softness in (0, 25, 50, 75, 100):
        render(work / 'ramp.wav', work / f'ramp-{softness}.wav', '--clip', '-6', '--softness', str(softness))
        columns.append(read_wav(work / f'ramp-{softness}.wav'))
    write_table(out / 'transfer.dat', 'input, output at Softness 0 25 50 75 100 %', zip(*columns))


def drum_settings(render, work, out):
    """A kick before and after three settings of Gain and Clip Amount."""
    hit = drum_hit()
    write_wav(work / 'hit.wav', [hit, hit])
    columns = [[i / RATE * 1000 for i in range(len(hit))], hit]
    for gain, clip in ((9, 0), (0, -9), (9, -9)):
        name = work / f'hit-{gain}-{clip}.wav'
        render(work / 'hit.wav', name, '--gain', str(gain), '--clip', str(clip), '--softness', '0')
        columns.append(read_wav(name))
    write_table(out / 'drum.dat', 'ms, input, Gain +9 Clip 0, Gain 0 Clip -9, Gain +9 Clip -9 (Softness 0)',
                zip(*columns))


def gain_ramp(render, work, out):
    """A 1 kHz tone at -18 dBFS through a step of Gain to +12 dB at 20 ms."""
    tone = [0.125 * math.sin(2 * math.pi * 1000 * i / RATE) for i in range(int(0.05 * RATE))]
    write_wav(work / 'tone.wav', [tone, tone])
    (work / 'step.csv').write_text('seconds,parameter,value\n0.02,Gain,12 dB\n', encoding='utf-8')
    render(work / 'tone.wav', work / 'step.wav', '--softness', '0', '--automation', str(work / 'step.csv'))
    stepped = read_wav(work / 'step.wav')
    write_table(out / 'ramp.dat', 'ms, input, output', zip([i / RATE * 1000 for i in range(len(tone))], tone, stepped))


def oversampling_spectra(render, work, out):
    """A 9.5 kHz sine at -6 dBFS, 44.1 kHz, driven 12 dB into a hard clip at
    -6 dB, at three oversampling factors: its spectrum."""
    rate = 44100
    sine = [0.5 * math.sin(2 * math.pi * 9500 * i / rate) for i in range(rate)]
    write_wav(work / 'sine.wav', [sine, sine], rate)
    columns = []
    for factor in (1, 4, 16):
        name = work / f'sine-{factor}.wav'
        render(work / 'sine.wav', name, '--gain', '12', '--clip', '-6', '--softness', '0', '--oversample', str(factor))
        middle = read_wav(name)[rate // 4:rate // 4 + 16384]
        spectrum = spectrum_db(middle, rate)
        if not columns:
            columns.append([f for f, _ in spectrum])
        columns.append([db for _, db in spectrum])
    write_table(out / 'aliases.dat', 'Hz, dB at --oversample 1 4 16', zip(*columns))


def loudness_target(render, work, out):
    """The loudness of a drum loop at each Gain (Clip Amount -1 dB), and the
    Gain a -9 LUFS target search chose."""
    left, right = drum_loop(16.0)
    write_wav(work / 'loop.wav', [left, right])
    rows = []
    for gain in range(-12, 25, 2):
        report = render(work / 'loop.wav', work / 'loop-out.wav', '--clip', '-1', '--gain', str(gain), '--loudness')
        rows.append((float(gain), report['output_loudness']['integrated_lufs'],
                     report['output_loudness']['true_peak_dbtp']))
    write_table(out / 'loudness.dat', 'Gain dB, integrated LUFS, true peak dBTP (Clip Amount -1 dB)', rows)
    report = render(work / 'loop.wav', work / 'loop-out.wav', '--clip', '-1', '--target-lufs', '-9')
    target = report['target']
    write_table(out / 'target.dat', 'target LUFS, Gain chosen dB, reached LUFS, passes',
                [(float(target['target_lufs']), float(target['gain_db']), float(target['reached_lufs']),
                  target['passes'])])


def lossy_true_peak(render, work, out):
    """The true peak of a drum loop clipped (4 times oversampled) and written
    as float WAV and as lossy files, read back decoded, at three settings."""
    rows = []
    for label, options in (('Clip -1 dB, Softness 0 %', ('--clip', '-1', '--softness', '0')),
                           ('Clip -1 dB, Softness 50 %', ('--clip', '-1', '--softness', '50')),
                           ('Clip -3 dB, Softness 50 %', ('--clip', '-3', '--softness', '50'))):
        peaks = []
        options = ('--oversample', '4', '--gain', '6', *options)
        for extension, quality in (('wav', ('--bits', 'float')), ('mp3', ('--quality', '2')),
                                   ('ogg', ('--quality', '5'))):
            report = render(work / 'loop.wav', work / f'lossy.{extension}', '--loudness', *quality, *options)
            peaks.append(report['output_loudness']['true_peak_dbtp'])
        rows.append((f'"{label}"', *peaks))
    write_table(out / 'lossy.dat', 'setting, true peak dBTP as WAV, MP3, Ogg Vorbis', rows)


def main():
    program, plugin, out = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    work = out / 'signals'
    work.mkdir(parents=True, exist_ok=True)
    render = Render(program, plugin, work)
    transfer_curves(render, work, out)
    drum_settings(render, work, out)
    gain_ramp(render, work, out)
    oversampling_spectra(render, work, out)
    loudness_target(render, work, out)
    lossy_true_peak(render, work, out)
    left, right = drum_loop(4.0)
    with open(out / 'loop.f32', 'wb') as raw:
        raw.write(struct.pack(f'<{2 * len(left)}f', *[v for frame in zip(left, right) for v in frame]))


if __name__ == '__main__':
    main()
