##TITLE= L-alanine
##JCAMP-CS= 3.7
##ATOMLIST=
$$ AN      AS    NH
    1      N      2
    2      C      1
    3      C      3
    4      C       
    5      O       
    6      O      1
##BONDLIST=
$$ AN1   AN2   BT
     1     2   S
     2     3   S
     2     4   S
     4     5   D
     4     6   S
##XY_RASTER_FACTOR= 0.0010000
##XY_RASTER= 
$$  AN     X     Y     Z
     1  -812  1090  -778
     2  -353   244   348
     3 -1102 -1081   321
     4  1163    10   287
     5  1786  -892   822
     6  1822   959  -418
##END=
