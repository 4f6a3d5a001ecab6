#!/bin/sh
RESULT=1
IS_RHEL=0
if [ -f /etc/redhat-release ] && grep -Eq "Red Hat Enterprise Linux release (9|10)" /etc/redhat-release; then
   IS_RHEL=1
elif [ -f /etc/os-release ]; then
   . /etc/os-release
   if echo "$PRETTY_NAME" | grep -Eq "Red Hat Enterprise Linux (9|10)"; then
      IS_RHEL=1
   fi
fi
if [ "$IS_RHEL" -eq 1 ]; then
  LIBCRYPT2_PATH=$(find /lib64 /usr/lib64 -name libcrypt.so.2 2>/dev/null | head -n 1)
  if [ -n "$LIBCRYPT2_PATH" ]; then
    LIB_DIR=$(dirname "$LIBCRYPT2_PATH")
    REST_DIR="$1"
    if [ ! -e "$LIB_DIR/libcrypt.so.1" ] && [ ! -e "$REST_DIR/libcrypt.so.1" ]; then
      if ln -s "$LIBCRYPT2_PATH" "$REST_DIR/libcrypt.so.1" ; then
      RESULT=0
      else
      RESULT=1
    fi
    else
      RESULT=2
    fi
  fi
fi
exit $RESULT
