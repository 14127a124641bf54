# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# True peak of a clipped loop written as WAV, MP3 and Ogg Vorbis (lossy.dat).
load dir."/style.gp"
set output out
set title "A drum loop, Gain +6 dB, 4× oversampled: true peak as written, and decoded again"
set ylabel "true peak (dBTP)"
set style fill solid 0.85 border -1
base = -3
set yrange [base:3]
set xrange [-0.6:2.6]
set xtics scale 0 ("Clip −1 dB, Softness 0 %%" 0, "Clip −1 dB, Softness 50 %%" 1, "Clip −3 dB, Softness 50 %%" 2)
set key top right
set arrow from graph 0, first 0 to graph 1, first 0 nohead lc rgb "#d62728" front
set label "0 dBTP" at 2.3, 0.2 tc rgb "#d62728"
bar(v) = (v + base) / 2
half(v) = (v - base) / 2
plot data u ($0 - 0.27):(bar($2)):(0.12):(half($2)) w boxxyerror lt 1 t "WAV (float)", \
     data u ($0):(bar($3)):(0.12):(half($3)) w boxxyerror lt 2 t "MP3 (--quality 2, as lame -V 2)", \
     data u ($0 + 0.27):(bar($4)):(0.12):(half($4)) w boxxyerror lt 3 t "Ogg Vorbis (--quality 5)"
