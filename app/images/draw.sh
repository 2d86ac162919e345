#!/bin/sh
# Draws the program's small pictures (run from this folder; needs ImageMagick).
# Magenta is the transparent colour: the image list masks it out and a
# button glyph takes it from its bottom-left pixel.
set -e
key='#FF00FF'

# Sort arrows for the column title.
convert +antialias -size 16x16 "xc:$key" -fill '#404040' -stroke none \
    -draw 'polygon 4,10 11,10 7.5,4' -strip PNG24:sort-asc.png
convert +antialias -size 16x16 "xc:$key" -fill '#404040' -stroke none \
    -draw 'polygon 4,5 11,5 7.5,11' -strip PNG24:sort-desc.png
# Check boxes: a white 13 x 13 box with a dark frame, ticked or clear.
convert +antialias -size 16x16 "xc:$key" -fill white -stroke '#1C5180' -draw 'rectangle 1,1 13,13' \
    -strip PNG24:check-clear.png
convert +antialias check-clear.png -stroke '#202020' -strokewidth 2 -fill none \
    -draw 'polyline 4,7 6,10 11,4' -strip PNG24:check-set.png
# Radio buttons: a white circle, empty or with a dark dot.
convert +antialias -size 16x16 "xc:$key" -fill white -stroke '#1C5180' -draw 'circle 7,7 7,1' \
    -strip PNG24:radio-clear.png
convert +antialias radio-clear.png -fill '#202020' -stroke none -draw 'circle 7,7 7,4.6' -strip PNG24:radio-set.png
# The date edit's button: a calendar page with a red top and a grid of days.
convert +antialias -size 14x14 "xc:$key" -fill white -stroke '#404040' -draw 'rectangle 1,1 13,12' \
    -fill '#C02020' -stroke none -draw 'rectangle 2,2 12,4' \
    -fill '#404040' -draw 'point 4,7' -draw 'point 7,7' -draw 'point 10,7' \
    -draw 'point 4,10' -draw 'point 7,10' -draw 'point 10,10' \
    -fill '#404040' -draw 'rectangle 4,0 4,2' -draw 'rectangle 10,0 10,2' -strip PNG24:calendar.png
