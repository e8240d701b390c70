#!/usr/bin/perl
# Prints every record of a table as Perl's XBase module reads it:
#   <deleted 0/1> TAB <field bytes in hex, or - for undef> ...
use strict;
use warnings;
use XBase;

my $t = XBase->new(name => $ARGV[0]) or die "open: " . XBase->errstr . "\n";
print "version ", $t->version, "\n";
for my $i (0 .. $t->last_record) {
  my @r = $t->get_record($i);
  die "record $i: " . $t->errstr . "\n" unless @r;
  print join("\t", map { defined $_ ? unpack("H*", $_) : "-" } @r), "\n";
}
