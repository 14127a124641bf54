# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The editor's picture (520 × 720, scale 2) with numbered marks on its parts
# and what each number is beside it.
set terminal pngcairo size 900,760 font "DejaVu Sans,15" noenhanced
set output out
set encoding utf8
unset border
unset tics
unset key
set margins 0,0,0,0
set xrange [-20:880]
set yrange [-20:740]
set size ratio -1
# The picture's rows run downwards; gnuplot's y upwards.
mark(n, x, y) = sprintf("set object %d circle at %d,%d size 15 fc rgb '#d62728' fs solid front; set label %d '%d' at %d,%d center front tc rgb 'white' font ',14'", n, x, 720 - y, n, n, x, 720 - y)
note(n, y, text) = sprintf("set label %d '%d   %s' at 560,%d front tc rgb '#222222'", n + 10, n, text, 720 - y)
eval mark(1, 505, 95)
eval mark(2, 160, 326)
eval mark(3, 400, 326)
eval mark(4, 165, 484)
eval mark(5, 410, 480)
eval note(1, 140, "the scope")
eval note(2, 300, "Gain")
eval note(3, 340, "Clip Amount")
eval note(4, 460, "Softness")
eval note(5, 500, "the transfer curve")
set label 21 "input (grey) and output (blue)" at 595,720 - 170 front tc rgb '#555555' font ',13'
set label 22 "of the first channel" at 595,720 - 195 front tc rgb '#555555' font ',13'
set label 23 "drag: change; Shift: fine;" at 595,720 - 600 front tc rgb '#555555' font ',13'
set label 24 "double-click: back to default" at 595,720 - 625 front tc rgb '#555555' font ',13'
plot editor binary filetype=png with rgbimage
