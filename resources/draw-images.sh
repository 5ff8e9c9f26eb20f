#!/usr/bin/env bash
# Draws the skin's and the programs' images with ImageMagick into resources/qss and
# resources/image. The outputs are committed; the build only packs them, so neither CI nor a
# plain build needs ImageMagick. Run it again after changing a picture here:
#     bash resources/draw-images.sh
set -euo pipefail
cd "$(dirname "$0")"

# The skin's colours (the same as in qss/psblack.css).
text='#DCDCDC'
panel='#444444'
border='#242424'
muted='#646464'
high='#00BB9E'
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

mkdir -p qss/psblack/uilogo image

# Deterministic PNG files: no time stamps or other text chunks.
png() {
    convert -size "$1" xc:none "${@:3}" -strip -define png:exclude-chunks=date,time \
        "PNG32:$2"
}

# Radio-button indicators, 20 x 20.
radio() { # file ring-colour dot-colour|none
    local dot=()
    [ "$3" != none ] && dot=(-fill "$3" -stroke none -draw 'circle 10,10 10,5.5')
    png 20x20 "qss/psblack/$1" -fill "$panel" -stroke "$2" -strokewidth 1.5 \
        -draw 'circle 10,10 10,2.5' "${dot[@]}"
}
radio radiobutton_unchecked.png "$text" none
radio radiobutton_unchecked_disable.png "$muted" none
radio radiobutton_checked.png "$text" "$high"
radio radiobutton_checked_disable.png "$muted" "$muted"

# Check-box indicators, 20 x 20: empty, ticked, partly checked.
checkbox() { # file frame-colour mark-colour kind
    local mark=()
    case "$4" in
    tick) mark=(-fill none -stroke "$3" -strokewidth 2.5 -draw 'polyline 5,10 8.5,14 15,6') ;;
    part) mark=(-fill "$3" -stroke none -draw 'rectangle 6,6 14,14') ;;
    esac
    png 20x20 "qss/psblack/$1" -fill "$panel" -stroke "$2" -strokewidth 1.5 \
        -draw 'roundrectangle 2,2 18,18 2,2' "${mark[@]}"
}
checkbox checkbox_unchecked.png "$text" none none
checkbox checkbox_unchecked_disable.png "$muted" none none
checkbox checkbox_checked.png "$text" "$high" tick
checkbox checkbox_checked_disable.png "$muted" "$muted" tick
checkbox checkbox_parcial.png "$text" "$high" part
checkbox checkbox_parcial_disable.png "$muted" "$muted" part

# Small arrows, 20 x 20: spin-box buttons and combo-box arrow, tree branches, calendar.
arrow() { # file points
    png 20x20 "qss/psblack/$1" -fill "$text" -stroke none -draw "polygon $2"
}
arrow add_top.png '5,13 15,13 10,7'
arrow add_bottom.png '5,7 15,7 10,13'
arrow branch_open.png '7,5 7,15 13,10'  # a closed item that has children
arrow branch_close.png '5,7 15,7 10,13' # an open item
arrow calendar_prevmonth.png '13,5 13,15 7,10'
arrow calendar_nextmonth.png '7,5 7,15 13,10'

# Device-tree marks, 52 x 52: a box with a grey tick (closed) or a green tick (open).
devicemark() { # file tick-colour
    png 52x52 "qss/psblack/$1" -fill "$panel" -stroke "$text" -strokewidth 3 \
        -draw 'roundrectangle 5,5 46,46 6,6' -fill none -stroke "$2" -strokewidth 6 \
        -draw 'polyline 13,27 22,36 39,16'
}
devicemark chun.png '#8C8C8C'
devicemark ch.png '#2EC760'

# A plug-in card, 32 x 32: green board, chips, gold edge contacts and a bracket.
png 32x32 image/pci.png \
    -fill '#A0A0A0' -stroke none -draw 'rectangle 27,3 29,29' \
    -fill '#1E7B3C' -stroke '#0F4D24' -strokewidth 1 -draw 'rectangle 2,6 26,23' \
    -fill '#202020' -stroke none -draw 'rectangle 5,9 12,16' -draw 'rectangle 15,9 23,13' \
    -fill '#D9A520' -draw 'rectangle 5,24 7,28' -draw 'rectangle 9,24 11,28' \
    -draw 'rectangle 13,24 15,28' -draw 'rectangle 17,24 19,28' -draw 'rectangle 21,24 23,28'

# A globe, 128 x 128 (the network tool's model item).
png 128x128 qss/psblack/uilogo/net.png \
    -fill '#1F6FB5' -stroke '#0D3E6B' -strokewidth 4 -draw 'circle 64,64 64,6' \
    -fill none -stroke '#BFE3FF' -strokewidth 3 \
    -draw 'ellipse 64,64 24,58 0,360' -draw 'line 64,6 64,122' -draw 'line 6,64 122,64' \
    -draw 'ellipse 64,64 58,20 180,360' -draw 'ellipse 64,128 50,34 203,337' \
    -draw 'ellipse 64,0 50,34 23,157'

# The title-bar logo, 321 x 80: a signal mark and the maker's name.
png 321x80 qss/psblack/uilogo/logo.png \
    -fill "$high" -stroke none -draw 'roundrectangle 8,12 64,68 10,10' \
    -fill "$panel" -draw 'polygon 22,26 22,54 50,40' \
    -fill "$text" -font "$font" -pointsize 40 -annotate +80+55 'VEK' \
    -fill "$high" -pointsize 18 -annotate +165+53 'HDMI Encoder'

# The application icon: one 256-pixel picture, stored in ten 32-bit sizes.
png 256x256 /tmp/vek-icon-256.png \
    -fill '#383838' -stroke "$high" -strokewidth 12 -draw 'roundrectangle 10,10 246,246 44,44' \
    -fill "$high" -stroke none -draw 'polygon 56,60 98,60 128,150 158,60 200,60 146,200 110,200' \
    -fill "$text" -draw 'rectangle 70,212 186,226'
convert /tmp/vek-icon-256.png -strip \
    -define icon:auto-resize=256,128,96,80,72,64,48,32,24,16 image/vek.ico
rm -f /tmp/vek-icon-256.png
