"""The plain script a user might write instead of the library: the same
request/response exchange of an alibi listing over TCP, one line at a time.

    python3 python_listing_client.py ADDRESS PORT

Prints the number of record lines read and the seconds taken, from the
connect to the end line.
"""
import socket
import sys
import time


def main():
    address, port = sys.argv[1], int(sys.argv[2])
    start = time.monotonic()
    connection = socket.create_connection((address, port))
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    replies = connection.makefile("rb")
    connection.sendall(b"Salibiprn\r\n")
    for _ in range(5):
        replies.readline()
    records = 0
    while True:
        connection.sendall(b"Salibinext\r\n")
        line = replies.readline()
        if not line:
            sys.exit("the scale closed the connection")
        if b"Malibiprn" in line:
            break
        records += 1
    seconds = time.monotonic() - start
    connection.close()
    print(records, seconds)


main()
