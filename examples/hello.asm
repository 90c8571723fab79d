; Prints a greeting through the ROM's character output and returns to BASIC.
        ORG     32768
START   LD      HL,TEXT
NEXT    LD      A,(HL)
        OR      A
        RET     Z
        RST     16
        INC     HL
        JR      NEXT
TEXT    DEFM    "Hello  from the PC"
        DEFB    13,0
