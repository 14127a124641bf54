# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Transfer curves for each Softness at Clip Amount -6 dB (transfer.dat).
load dir."/style.gp"
set terminal pngcairo size 720,680 font "DejaVu Sans,12" linewidth 1.5 noenhanced
set output out
set title "Transfer curve at Clip Amount −6 dB, Gain 0 dB"
set xlabel "input sample"
set ylabel "output sample"
set xrange [-1:1]
set yrange [-1:1]
set size ratio -1
set key bottom right
set arrow from -1,0.501187 to 1,0.501187 nohead dt 2 lc rgb "#888888"
set arrow from -1,-0.501187 to 1,-0.501187 nohead dt 2 lc rgb "#888888"
set label "threshold (−6 dB)" at -0.95,0.56 tc rgb "#666666"
plot data u 1:2 w l lt 1 t "Softness 0 %", \
     data u 1:3 w l lt 2 t "25 %", \
     data u 1:4 w l lt 3 t "50 % (default)", \
     data u 1:5 w l lt 4 t "75 %", \
     data u 1:6 w l lt 5 t "100 %"
