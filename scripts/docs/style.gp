# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# What every plot of the manual shares: size, face, colours, grid.
set terminal pngcairo size 900,520 font "DejaVu Sans,12" linewidth 1.5 noenhanced
set encoding utf8
set border lc rgb "#444444"
set grid lc rgb "#dddddd" lt 1
set key opaque box lc rgb "#cccccc"
set linetype 1 lc rgb "#1f77b4"
set linetype 2 lc rgb "#ff7f0e"
set linetype 3 lc rgb "#2ca02c"
set linetype 4 lc rgb "#d62728"
set linetype 5 lc rgb "#9467bd"
set linetype 6 lc rgb "#8c564b"
