#!basin autostart 10
#!basin hidden 1 00 00 00 80 00
   10 LOAD ""CODE 0
#!basin raw 27 10 02 00 FB 0D
#!basin variables 61 01 00 00 00 00 80
