# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# A step of Gain from 0 to +12 dB at 20 ms, and the 10 ms ramp (ramp.dat).
load dir."/style.gp"
set output out
set title "Gain automated from 0 to +12 dB at 20 ms: a 1 kHz tone at −18 dBFS"
set xlabel "milliseconds"
set ylabel "sample"
set xrange [10:40]
set yrange [-0.6:0.6]
set key bottom left
set object 1 rect from 20,-0.6 to 30,0.6 fc rgb "#fff3cd" fs solid 1 noborder behind
set label "the 10 ms ramp" at 21,0.55 tc rgb "#8a6d00"
plot data u 1:3 w l lt 1 t "output", data u 1:2 w l lc rgb "#999999" t "input"
