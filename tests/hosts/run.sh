#!/bin/sh
# The application end to end in a real desktop or tray from Debian, used as a
# person would (README.md says what is checked). Screenshots and logs stay in
# <artefacts>. A host that is missing or does not start fails the test.
#   run.sh <scenario> <ostrel_under_test> <artefacts> <source dir> <usage_server>
# HOSTS_TRACE=1 traces every step with times.
set -eu
[ -z "${HOSTS_TRACE:-}" ] || { PS4='+ $(date +%T.%N | cut -c1-12) ' && set -x; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/shell.sh"
scenario=$1 app=$2 out=$3 src=$4 server=$5
screen_w=1280 screen_h=800
# The figures the stored reply gives at a pinned time, and the label they make.
now=2026-05-28T15:42:00Z
label="42% · 2 hr 5 min"
token=sk-ant-oat01-hosts-NeverInTheClear

note() { echo "$(date +%T) $*"; }

# problem <text>: a failed check; the scenario goes on (to keep its
# screenshots) and `finish` fails it.
problems=""
problem() {
    echo "PROBLEM: $*" >&2
    problems="$problems
  - $*"
}

finish() {
    [ -z "$problems" ] || fail "$1:$problems"
    echo "PASS: $1"
}

# x_find_panel [class] [width pattern]: `panel`, our visible 340-pixel-wide
# window, its geometry in px py pw ph and `framed` (no: override-redirect).
x_find_panel() {
    for panel in $(xdotool search --onlyvisible --classname "^${1:-ostrel}" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$panel")"
        case $WIDTH in ${2:-340}) ;; *) continue ;; esac
        px=$X py=$Y pw=$WIDTH ph=$HEIGHT framed=yes
        xwininfo -id "$panel" | grep -q 'Override Redirect State: yes' && framed=no
        return 0
    done
    return 1
}

# x_click <x> <y> [button]: held for a tenth of a second, as a finger does
# (a press and release sent back to back hide faults that a real click shows).
x_click() {
    xdotool mousemove "$1" "$2" sleep 0.2 mousedown "${3:-1}" sleep 0.12 mouseup "${3:-1}"
}

# x_workarea: `wa_x wa_y wa_w wa_h`, the screen less the bars' struts.
x_workarea() {
    set -- $(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,/ /g')
    [ "$#" -ge 4 ] && wa_x=$1 wa_y=$2 wa_w=$3 wa_h=$4
}

x_wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }

watcher_property() {
    gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
        -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "$1" 2>/dev/null
}

host_registered() { watcher_property IsStatusNotifierHostRegistered | grep -q true; }

# item_registered: `item`, the bus name of our item as the watcher lists it
# (by its name, or by its connection when it registered its object path).
item_registered() {
    item=$(watcher_property RegisteredStatusNotifierItems |
        grep -o "org.kde.StatusNotifierItem-[0-9]*-[0-9]*\|:[0-9]*\.[0-9]*@*/StatusNotifierItem" | head -n 1)
    item=${item%%/*}
    item=${item%@}
    [ -n "$item" ]
}

item_label() {
    gdbus call --session -d "$item" -o /StatusNotifierItem -m org.freedesktop.DBus.Properties.Get \
        org.kde.StatusNotifierItem XAyatanaLabel | sed "s/^(<'//; s/'>,)\$//"
}

# quit_by_menu: the item menu's Quit, as a host sends it, must end the application.
quit_by_menu() {
    layout=$(gdbus call --session -d "$item" -o /MenuBar -m com.canonical.dbusmenu.GetLayout 0 1 '[]')
    id=$(printf '%s' "$layout" | grep -o "([0-9]*, {[^}]*'label': <'Quit'>" | grep -o '^([0-9]*' | tr -d '(')
    [ -n "$id" ] || fail "no Quit in the item's menu: $layout"
    gdbus call --session -d "$item" -o /MenuBar -m com.canonical.dbusmenu.Event "$id" clicked '<0>' 0 >/dev/null
    app_ended
}

app_ended() {
    poll 100 sh -c "! kill -0 $app_pid" || fail "Quit did not end the application"
    wait "$app_pid" || fail "the application exited with status $? after Quit"
}

# check_item <screenshot>: the drawn item (item_w item_h item_x0 item_y0) is
# more than a blank and its glyph stands out from the bar around it by WCAG's
# 3:1 for graphics: the bar is the commonest colour in a ring around the item,
# the glyph its pixel of the highest contrast to that.
check_item() {
    cx=$((item_x0 > 3 ? item_x0 - 3 : 0)) cy=$((item_y0 > 3 ? item_y0 - 3 : 0))
    set -- $(convert "$1" -crop "$((item_w + 6))x$((item_h + 6))+$cx+$cy" +repage -depth 8 ppm:- |
        python3 -c 'import collections, sys
iw, ih, ix, iy = map(int, sys.argv[1:])
raw = sys.stdin.buffer.read()
_, size, _, raw = raw.split(b"\n", 3)  # P6, "W H", 255, pixels (the crop stops at the screen edge)
w, h = map(int, size.split())
px = [tuple(raw[i:i + 3]) for i in range(0, 3 * w * h, 3)]
inner = {px[y * w + x] for y in range(iy, min(iy + ih, h)) for x in range(ix, min(ix + iw, w))}
bar = collections.Counter(px).most_common(1)[0][0]
lum = lambda c: sum(k * ((v / 255) / 12.92 if v <= 10 else ((v / 255 + 0.055) / 1.055) ** 2.4)
                    for k, v in zip((0.2126, 0.7152, 0.0722), c)) + 0.05
ratio = max(max(lum(p), lum(bar)) / min(lum(p), lum(bar)) for p in inner)
print("%.2f #%02x%02x%02x %d" % ((ratio,) + bar + (len(inner),)))' \
        "$item_w" "$item_h" $((item_x0 - cx)) $((item_y0 - cy)))
    [ "$#" = 3 ] || fail "cannot measure the item's contrast"
    note "item contrast $1:1 on the bar's $2, $3 colours"
    [ "$3" -ge 8 ] || problem "the item is nearly blank"
    awk -v r="$1" 'BEGIN { exit !(r >= 3) }' || problem "the item's glyph barely stands out from the bar ($2): $1:1, under 3:1"
}

# check_panel <top|bottom> <bar's inner edge> <item centre x|any>: the panel
# (px py pw ph framed) is 340 wide, undecorated, fully on the screen, off the
# bar on its inner side and next to the item (`any`: where the compositor
# put it). Each broken rule is a problem.
check_panel() {
    broken=""
    [ "$pw" = 340 ] || broken="$broken; width $pw, not 340"
    [ "$framed" = no ] || broken="$broken; a framed window, not a drop-down"
    [ "$px" -ge 0 ] && [ "$py" -ge 0 ] && [ $((px + pw)) -le "$screen_w" ] && [ $((py + ph)) -le "$screen_h" ] ||
        broken="$broken; not fully on the ${screen_w}x$screen_h screen"
    if [ "$1" = top ]; then
        [ "$py" -ge "$2" ] || broken="$broken; its top ($py) covers the bar (to $2)"
        [ "$3" = any ] || [ "$py" -le $(($2 + 48)) ] || broken="$broken; it opens at y=$py, not right below the bar ($2)"
    else
        [ $((py + ph)) -le "$2" ] || broken="$broken; its bottom ($((py + ph))) covers the bar (from $2)"
        [ $((py + ph)) -ge $(($2 - 48)) ] || broken="$broken; its bottom ($((py + ph))) is far above the bar ($2)"
    fi
    [ "$3" = any ] || { [ "$3" -ge $((px - 8)) ] && [ "$3" -le $((px + pw + 8)) ]; } ||
        broken="$broken; it spans x=$px..$((px + pw)), away from the item at x=$3"
    note "panel ${pw}x$ph at $px,$py (bar at the $1 to $2; item x=$3)"
    [ -z "$broken" ] || problem "${context:+$context: }the panel${broken}"
}

# Hooks, X11's unless the host's file says otherwise. host_start sets edge
# (top|bottom), bar (its inner edge) and strip (the bar's area, WxH+X+Y).
shot() { import -window root "$1"; }
click() { x_click "$1" "$2"; }
escape() { xdotool key Escape; }
panel_shown() { x_find_panel; }
after_app() { :; }
before_panel() { :; }
check_open_panel() { check_panel "$edge" "$bar" "$(near)"; }
quit_app() { quit_by_menu; }
# The box around every pixel of the bar that changed since the start.
locate_item() {
    shot "$work/after.png"
    set -- $(convert "$work/before.png" "$work/after.png" -crop "$strip" +repage -compose difference -composite \
        -colorspace gray -threshold 8% -format '%@' info: 2>/dev/null | tr 'x+' '  ') $(echo "$strip" | tr 'x+' '  ')
    [ "$#" = 8 ] && [ "$1" -gt 0 ] && [ "$1" -lt "$5" ] || return 1
    item_w=$1 item_h=$2 item_x0=$(($3 + $7)) item_y0=$(($4 + $8))
    item_x=$((item_x0 + item_w / 2)) item_y=$((item_y0 + item_h / 2))
}
# Where the panel should open: by the item, or anywhere on native Wayland, where the compositor places it.
near() { case $scenario in *_wayland) echo any ;; *) echo "$item_x" ;; esac; }

ostrel() { ${launcher:-} "$app" --usage-endpoint "$usage_url" --usage-ca "$work/server/ca.pem" --now "$now" "$@"; }
start_app() {
    ostrel "$@" >>"$out/ostrel.log" 2>&1 &
    app_pid=$!
}
closed() { ! panel_shown; }
# must_close <what did it>: the panel goes and does not come back at once
# (hosts that activate on the release would reopen what the press closed).
must_close() {
    poll 50 closed && ! poll 10 panel_shown && return 0
    problem "${context:+$context: }$1 left the panel open, or opened it again"
    escape
    poll 30 closed || { click "$item_x" "$item_y" && poll 30 closed; } || fail "the panel does not close at all"
}
activate() { click "$item_x" "$item_y"; }
open_panel() { activate && poll 100 panel_shown && sleep 0.5 && panel_shown; }
# A click elsewhere closes the panel, where the test can tell.
close_elsewhere() {
    if [ -n "${no_click_elsewhere:-}" ]; then
        note "not checked: a click elsewhere ($no_click_elsewhere)"
        escape
        must_close "Escape"
    else
        elsewhere
        must_close "a click elsewhere"
    fi
}
# A point away from the panel and the bar.
elsewhere() { click $((px > screen_w - px - pw ? px / 2 : (px + pw + screen_w) / 2)) $((screen_h / 2)); }

flow() {
    host_start
    shot "$work/before.png"
    start_app
    after_app
    poll 150 locate_item || fail "the item never appeared: $(cat "$out/ostrel.log")"
    # A host may take an item and drop it soon after.
    sleep "${settle:-0.5}"
    locate_item || { shot "$out/1-no-item.png" && fail "the item went away again"; }
    note "item ${item_w}x$item_h at $item_x0,$item_y0"
    shot "$out/1-item.png"
    check_item "$out/1-item.png"
    before_panel
    open_panel || { shot "$out/2-no-panel.png" && fail "no panel after activating the item"; }
    shot "$out/2-panel-open.png"
    check_open_panel
    activate
    must_close "activating the item again"
    open_panel || fail "the item did not open the panel again"
    shot "$out/3-figures.png"
    escape
    must_close "Escape"
    open_panel || fail "the item did not open the panel a third time"
    close_elsewhere
    # The first opening fetched the figures: the item shows them.
    crop="${item_w}x$item_h+$item_x0+$item_y0"
    [ "$(compare -metric AE "$out/1-item.png[$crop]" "$out/3-figures.png[$crop]" null: 2>&1)" != 0 ] ||
        problem "the item looks the same with the figures as without"
    check_item "$out/3-figures.png"
    if item_registered; then
        [ "$(item_label)" = "$label" ] || problem "the item's label is \"$(item_label)\", not \"$label\""
    fi
    quit_app
}

# The host's file may replace any of the above.
case $scenario in
trayer | sni) host=tray ;;
*) host=${scenario%%_*} ;;
esac
. "$here/$host.sh"

case ${OSTREL_STAGE:-} in
'')
    # PID 1 of new PID, mount and network namespaces: nothing the desktop
    # starts outlives the test, and X servers' abstract sockets (loopback
    # only) cannot meet another test's.
    require unshare
    [ -x "$app" ] || fail "no application binary at $app"
    mkdir -p "$out" && rm -f "$out"/*.png "$out"/*.log
    OSTREL_STAGE=namespace exec unshare --fork --pid --mount-proc --net --kill-child=KILL -- sh "$0" "$@"
    ;;
namespace)
    # A /tmp of its own too, gone with the namespace: GNOME's Xwayland deletes
    # the lock files of X servers it cannot see, such as other tests'.
    mount -t tmpfs -o mode=1777 tmpfs /tmp && mkdir -m 1777 /tmp/.X11-unix
    scratch_home "$src/tests/data/real/stats/v3-heavy.json"
    mkdir "$work/server"
    printf '{"claudeAiOauth":{"accessToken":"%s","expiresAt":4102444800000}}' "$token" \
        >"$work/home/.claude/.credentials.json"
    require ip
    ip link set lo up
    "$server" "$work/server" "$src/docs/screenshot/usage-reply.json" >"$work/server/log" 2>&1 &
    poll 100 grep -q '^url ' "$work/server/log" || fail "the usage server did not start: $(cat "$work/server/log")"
    usage_url=$(awk '/^url / { print $2; exit }' "$work/server/log")
    export work usage_url
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
    host_prepare
    OSTREL_STAGE=session exec dbus-run-session -- sh "$0" "$@"
    ;;
session)
    started=$(date +%s)
    flow
    note "$scenario took $(($(date +%s) - started)) s"
    finish "$scenario"
    ;;
esac
