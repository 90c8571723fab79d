# A loader as a PC-side developer writes it: keywords in any case, spaces as they please.
10 border 0: paper 0: ink 7: clear 32767
20 print at 10,8;"Loading hello..."
30 randomize usr 15619: rem : load "hello" code 32768
40 randomize usr 32768
