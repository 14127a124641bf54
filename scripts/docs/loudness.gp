# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Output loudness and true peak against Gain, and where a -9 LUFS search
# landed (loudness.dat, target.dat).
load dir."/style.gp"
set output out
stats target u 2 nooutput
chosen = STATS_max
stats target u 4 nooutput
passes = int(STATS_max)
set title sprintf("A drum loop through Clip Amount −1 dB: --target-lufs -9 chose Gain %+.2f dB in %d passes", chosen, passes)
set xlabel "Gain (dB)"
set ylabel "integrated loudness (LUFS)"
set y2label "true peak (dBTP)"
set ytics nomirror
set y2tics
set key top left
set arrow from graph 0, first -9 to graph 1, first -9 nohead dt 2 lc rgb "#888888"
set arrow from chosen, graph 0 to chosen, graph 1 nohead dt 3 lc rgb "#d62728"
plot data u 1:2 w lp lt 1 pt 7 ps 0.8 t "integrated loudness", \
     data u 1:3 axes x1y2 w lp lt 2 pt 5 ps 0.7 t "true peak (right axis)", \
     target u 2:3 w p lt 4 pt 9 ps 2 t "the Gain the search chose"
