# Run by po/check.sh through msgexec, once an entry: the translation (standard
# input) holds the same {N} placeholders as the English text, as often.
[ -n "$MSGEXEC_MSGID" ] || exit 0
want=$(printf '%s' "$MSGEXEC_MSGID" | grep -o '{[1-9]}' | sort | tr -d '\n')
got=$(grep -o '{[1-9]}' | sort | tr -d '\n')
[ "$want" = "$got" ] && exit 0
echo "$MSGEXEC_LOCATION: the translation has '$got' where the text has '$want'"
exit 1
