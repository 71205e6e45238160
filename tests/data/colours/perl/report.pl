#!/usr/bin/perl
use strict;
my $name = "World \"quoted\"";
my @list = (1, 2.5, 3e2);
my %seen = ();
print <<EOT;
Hello, $name!
  this is EOT-free text
EOT
print <<"END TEXT";
quoted terminator
END TEXT
print $#list, " items\n";
foreach my $x (@list) { next unless $x; print $x << 2, "\n"; }
print 'single $x', $' , "\n"; # a remark
my $pkg = main'name;
