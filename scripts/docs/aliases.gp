# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The spectrum of a clipped 9.5 kHz tone at --oversample 1, 4 and 16 (aliases.dat).
load dir."/style.gp"
set terminal pngcairo size 900,760 font "DejaVu Sans,12" linewidth 1 noenhanced
set output out
set multiplot layout 3,1 title "A 9.5 kHz sine at 44.1 kHz, Gain +12 dB into a hard clip at −6 dB:\nevery line but the one at 9.5 kHz is a harmonic folded back, an alias"
set xrange [0:22.05]
set yrange [-140:5]
set ytics 40
set ylabel "dB"
unset key
do for [i=1:3] {
  factor = word("1 4 16", i)
  set title "--oversample ".factor
  if (i == 3) { set xlabel "kHz" }
  plot data u ($1/1000):(column(i+1)) w l lt i
}
unset multiplot
