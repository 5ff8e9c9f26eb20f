# set below
