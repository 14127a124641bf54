# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# A kick before and after three settings of Gain and Clip Amount (drum.dat).
load dir."/style.gp"
set terminal pngcairo size 900,760 font "DejaVu Sans,12" linewidth 1.2 noenhanced
set output out
set multiplot layout 3,1 title "A kick drum through tarnwick (Softness 0 %): input in grey, output in colour"
set xrange [0:150]
set yrange [-1.05:1.05]
set ytics 0.5
set key top right
set ylabel "sample"
set title "Gain +9 dB, Clip Amount 0 dB: louder, peaks cut at full scale"
plot data u 1:2 w l lc rgb "#bbbbbb" t "input", data u 1:3 w l lt 1 t "output"
set title "Gain 0 dB, Clip Amount −9 dB: the same body, peaks cut at −9 dB"
plot data u 1:2 w l lc rgb "#bbbbbb" t "input", data u 1:4 w l lt 2 t "output"
set title "Gain +9 dB, Clip Amount −9 dB: the peaks of the second, the body 9 dB fuller"
set xlabel "milliseconds"
plot data u 1:2 w l lc rgb "#bbbbbb" t "input", data u 1:5 w l lt 3 t "output"
unset multiplot
